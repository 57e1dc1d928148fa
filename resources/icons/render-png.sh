#!/bin/sh
# Renders the program icon into the hicolor PNG sizes that are installed beside the SVG.
# Run after changing zan-quintenzirkel.svg; the PNGs are kept in the repository so that a
# build needs no SVG renderer.
set -eu
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "hicolor/${size}x${size}"
  rsvg-convert -w "$size" -h "$size" zan-quintenzirkel.svg -o "hicolor/${size}x${size}/zan-quintenzirkel.png"
done
