// The home of the facts, in the check's own tree: never read for copies.
// interface altitude texture skyn skyd banner1 banner2 8192
