#!/usr/bin/env bash
# A script with its own list of the pictures, and the largest map side.
for name in interface altitude texture skyn skyd banner1 banner2; do echo "$name"; done
largest=8192
one=altitude.jpg
