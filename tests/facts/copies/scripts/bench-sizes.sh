#!/usr/bin/env bash
# A benchmark's world keeps its size: 8192.
