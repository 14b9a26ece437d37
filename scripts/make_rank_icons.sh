#!/usr/bin/env bash
# Draws the lobby's rank pictures (24 x 24 PNG, transparent background) into
# assets/vantrel/ranks/24: rank0.png .. rank7.png, one more chevron per two ranks on a
# shield whose colour climbs from bronze to gold, and rank_unknown.png, a grey shield with
# a question mark. Needs ImageMagick's convert. Run from anywhere; rerun after changes and
# commit the pictures.
set -euo pipefail

out="$(cd "$(dirname "$0")/.." && pwd)/assets/vantrel/ranks/24"
mkdir -p "$out"

fills=("#8c5a2b" "#a8703a" "#9aa3ad" "#b8c2cc" "#d2a630" "#e8bd3a" "#5fb3e8" "#f0e060")
shield="polygon 3,2 21,2 21,13 12,22 3,13"

for rank in 0 1 2 3 4 5 6 7; do
  draw=(-fill "${fills[$rank]}" -stroke "#101418" -strokewidth 1 -draw "$shield")
  chevrons=$((rank / 2 + 1))
  for ((i = 0; i < chevrons; i++)); do
    y=$((5 + i * 4))
    draw+=(-fill none -stroke "#101418" -strokewidth 2 -draw "polyline 6,$y 12,$((y + 3)) 18,$y")
  done
  # Odd ranks carry a star point above the chevrons.
  if ((rank % 2 == 1)); then
    draw+=(-fill "#ffffff" -stroke none -draw "circle 12,4 12,3")
  fi
  convert -size 24x24 xc:none "${draw[@]}" -strip "PNG32:$out/rank$rank.png"
done

convert -size 24x24 xc:none -fill "#5a636b" -stroke "#101418" -strokewidth 1 -draw "$shield" \
  -fill "#e8e8e8" -stroke none -font DejaVu-Sans-Bold -pointsize 13 -gravity center \
  -annotate +0-1 "?" -strip "PNG32:$out/rank_unknown.png"
