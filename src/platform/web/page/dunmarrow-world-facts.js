// The facts of a world that the page and its generator's worker need, in one place: the
// seven pictures by their file names, in the order the program reads them, the sizes of
// the worlds the page makes, and the seeds the generator takes.
export const PICTURES = ['interface.jpg', 'altitude.jpg', 'texture.jpg', 'skyn.jpg', 'skyd.jpg', 'banner1.jpg',
                         'banner2.jpg'];
export const PAGE_SIZES = [64, 128, 256, 512, 1024, 2048];
export const DEFAULT_SIZE = 512;
export const MAX_SEED = 4294967295;
