# Skies at least 960 columns wide.
set(_two banner1.jpg banner2.jpg)
