#!/usr/bin/env bash
# Draws every picture of the desktop program into Assets/:
#   corvaneico.ico                 window icon, 16 to 256 px
#   corvane_logo_small.png         logo at the top of the side panel, 200 x 64
#   quorrel_simple_robot0..3.png   robot frames, 128 x 128, transparent
# Everything is vector drawing with ImageMagick (Debian package imagemagick);
# the logo's lettering uses URW Gothic Demi from the Debian package
# fonts-urw-base35. Run from anywhere: ./scripts/make_assets.sh
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$repo/Assets"
font=/usr/share/fonts/opentype/urw-base35/URWGothic-Demi.otf

if command -v magick >/dev/null 2>&1; then im=(magick); else im=(convert); fi
if ! command -v "${im[0]}" >/dev/null 2>&1; then
  echo "make_assets: ImageMagick is missing (apt-get install imagemagick)" >&2
  exit 1
fi
if [ ! -r "$font" ]; then
  echo "make_assets: $font is missing (apt-get install fonts-urw-base35)" >&2
  exit 1
fi
echo "make_assets: lettering in URW Gothic Demi from fonts-urw-base35"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Palette, chosen to read on the side panel's rgb(35,35,50).
panel='#232332'   # side panel; also the icon's tile
steel='#E3E9F4'   # robot body, lit
shade='#AEBAD0'   # robot body, lower half in shadow
deep='#6F7C96'    # joints, neck, antenna stem
visor='#161B2B'   # face screen and chest window
cyan='#52E8D6'    # eyes, mouth, chest core: the robot's "light"
teal='#22B5A6'    # ears and other trim
amber='#FFC247'   # antenna bulb, sparkles
blush='#FF8FA8'   # cheeks
ink='#EEF2FA'     # logo lettering

# Pictures are drawn at four times their size and shrunk, which gives
# smoother edges than ImageMagick's own anti-aliasing at small sizes.
ss=4

# save_png DEST IM-ARGS...: writes RGBA without time stamps, so that
# regenerating gives byte-identical files.
save_png() {
  local dst="$1"; shift
  "${im[@]}" "$@" -strip -define png:exclude-chunks=date,time "PNG32:$dst"
}

# ---------------------------------------------------------------- robot parts
# All robot coordinates are in the 128 x 128 space of the final frame.

# sparkle CX CY R COLOUR: a four-pointed twinkle with curved sides.
sparkle() {
  awk -v x="$1" -v y="$2" -v r="$3" -v c="$4" 'BEGIN {
    k = r * 0.18
    printf "fill %s stroke none\n", c
    printf "path \047M %g,%g Q %g,%g %g,%g Q %g,%g %g,%g Q %g,%g %g,%g Q %g,%g %g,%g Z\047\n",
      x, y-r, x+k, y-k, x+r, y, x+k, y+k, x, y+r, x-k, y+k, x-r, y, x-k, y-k, x, y-r
  }'
}

# arm SX SY HX HY: arm from the shoulder to the hand, drawn before the body
# so the shoulder end is hidden behind it.
arm() {
  awk -v sx="$1" -v sy="$2" -v hx="$3" -v hy="$4" -v deep="$deep" -v shade="$shade" -v steel="$steel" 'BEGIN {
    printf "stroke %s stroke-width 6 stroke-linecap round fill none\n", deep
    printf "line %g,%g %g,%g\n", sx, sy, hx, hy
    printf "stroke none fill %s\ncircle %g,%g %g,%g\n", shade, hx, hy, hx+6, hy
    printf "fill %s\ncircle %g,%g %g,%g\n", steel, hx-0.8, hy-0.8, hx+4.2, hy-0.8
  }'
}

body() {
  cat <<EOF
stroke none
fill $deep
rectangle 57,68 71,82
fill $shade
roundrectangle 40,78 88,114 13,13
fill $steel
roundrectangle 40,78 88,109 13,13
fill $visor
roundrectangle 52,86 76,102 6,6
fill $cyan fill-opacity 0.25
circle 64,94 64,101
fill-opacity 1
fill $cyan
circle 64,94 64,98.5
fill white fill-opacity 0.85
circle 62.4,92.4 62.4,93.6
fill-opacity 1
EOF
}

# eyes STYLE: open | look | happy | star
eyes() {
  case $1 in
    open) cat <<EOF
fill $cyan fill-opacity 0.22 stroke none
roundrectangle 45,37 59,57 7,7
roundrectangle 69,37 83,57 7,7
fill-opacity 1
roundrectangle 48,40 56,54 4,4
roundrectangle 72,40 80,54 4,4
fill white fill-opacity 0.9
circle 50.6,43.2 50.6,44.8
circle 74.6,43.2 74.6,44.8
fill-opacity 1
EOF
      ;;
    look) cat <<EOF
fill $cyan fill-opacity 0.22 stroke none
roundrectangle 49,35 63,53 7,7
roundrectangle 73,35 87,53 7,7
fill-opacity 1
roundrectangle 52,38 60,50 4,4
roundrectangle 76,38 84,50 4,4
fill white fill-opacity 0.9
circle 57.4,41.2 57.4,42.8
circle 81.4,41.2 81.4,42.8
fill-opacity 1
EOF
      ;;
    happy) cat <<EOF
fill none stroke $cyan stroke-width 3.4 stroke-linecap round stroke-linejoin round
path 'M 46,50 Q 52,39 58,50'
path 'M 70,50 Q 76,39 82,50'
stroke none
EOF
      ;;
    star)
      sparkle 52 47 8.5 "$cyan"
      sparkle 76 47 8.5 "$cyan"
      cat <<EOF
fill white fill-opacity 0.9
circle 52,47 52,48.6
circle 76,47 76,48.6
fill-opacity 1
EOF
      ;;
  esac
}

# mouth STYLE: smile | hmm | grin | wow
mouth() {
  case $1 in
    smile) cat <<EOF
fill none stroke $cyan stroke-width 2.4 stroke-linecap round
path 'M 58.5,58.5 Q 64,63 69.5,58.5'
stroke none
EOF
      ;;
    hmm) cat <<EOF
fill none stroke $cyan stroke-width 2.4 stroke-linecap round
path 'M 61,60 Q 65,58.6 69,59.4'
stroke none
EOF
      ;;
    grin) cat <<EOF
stroke none fill $cyan
path 'M 56.5,56.5 L 71.5,56.5 Q 71.5,64 64,64 Q 56.5,64 56.5,56.5 Z'
fill $blush
path 'M 60,61.8 Q 64,59.2 68,61.8 Q 64,64.2 60,61.8 Z'
EOF
      ;;
    wow) cat <<EOF
stroke none fill $cyan
ellipse 64,59.5 4.2,4.6 0,360
fill $visor
ellipse 64,60.2 2.2,2.6 0,360
EOF
      ;;
  esac
}

# head EYES MOUTH BULB: BULB is the antenna bulb's glow strength, 0 to 1.
head() {
  cat <<EOF
stroke $deep stroke-width 3 stroke-linecap round fill none
line 64,24 64,11
stroke none
fill $teal
roundrectangle 21,39 31,59 4,4
roundrectangle 97,39 107,59 4,4
fill $shade
roundrectangle 28,22 100,76 19,19
fill $steel
roundrectangle 28,22 100,71 19,19
fill white fill-opacity 0.55
roundrectangle 38,25.5 66,28.5 1.5,1.5
fill-opacity 1
fill $visor
roundrectangle 35,31 93,67 13,13
fill white fill-opacity 0.07
path 'M 39,46 Q 39,34 52,34 L 70,34 Q 52,37 39,46 Z'
fill-opacity 1
fill $blush fill-opacity 0.75
ellipse 42.5,59.5 3.6,2.2 0,360
ellipse 85.5,59.5 3.6,2.2 0,360
fill-opacity 1
EOF
  eyes "$1"
  mouth "$2"
  cat <<EOF
fill $amber fill-opacity $(awk -v g="$3" 'BEGIN{print 0.12+0.3*g}')
circle 64,9 $(awk -v g="$3" 'BEGIN{print 64+7.5+3*g}'),9
fill-opacity 1
fill $amber
circle 64,9 69,9
fill white fill-opacity 0.8
circle 62.3,7.3 62.3,8.9
fill-opacity 1
EOF
}

# robot FILE DY TILT LHX LHY RHX RHY RIGHT-ARM EYES MOUTH BULB [EXTRA-MVG]
# DY lifts the whole robot (negative is up) over a shadow that shrinks as it
# rises, so the frames read as a bob. TILT turns the head about the neck.
# RIGHT-ARM is "back" or "front": a hand raised to the face must cover it.
# The figure is drawn at 0.9 scale about the bottom centre, leaving room at
# the top for the antenna when the robot jumps.
robot() {
  local file=$1 dy=$2 tilt=$3 lhx=$4 lhy=$5 rhx=$6 rhy=$7 rside=$8
  local eyes=$9 mouth=${10} bulb=${11} extra=${12:-}
  local rx; rx=$(awk -v d="$dy" 'BEGIN{print 23+d*0.9}')
  {
    echo "viewbox 0 0 $((128*ss)) $((128*ss))"
    echo "scale $ss,$ss"
    echo "translate 64,126 scale 0.9,0.9 translate -64,-126"
    echo "fill black fill-opacity 0.35 stroke none"
    echo "ellipse 64,122 $rx,3.6 0,360"
    echo "fill-opacity 1"
    echo "push graphic-context"
    echo "translate 0,$dy"
    arm 44 86 "$lhx" "$lhy"
    if [ "$rside" = back ]; then arm 84 86 "$rhx" "$rhy"; fi
    body
    echo "push graphic-context"
    echo "translate 64,74 rotate $tilt translate -64,-74"
    head "$eyes" "$mouth" "$bulb"
    echo "pop graphic-context"
    if [ "$rside" = front ]; then arm 84 88 "$rhx" "$rhy"; fi
    echo "pop graphic-context"
    printf '%s\n' "$extra"
  } > "$work/robot.mvg"
  save_png "$out/$file" -size $((128*ss))x$((128*ss)) xc:none -draw "$(cat "$work/robot.mvg")" \
    -filter Lanczos -resize 128x128
}

# Frame 0, resting: level, arms down, eyes open, small smile.
robot quorrel_simple_robot0.png 0 0 35 104 93 104 back open smile 0

# Frame 1, thinking: head cocked, eyes up to the right, hand at the chin,
# thought bubbles rising.
think=$(cat <<EOF
fill $steel fill-opacity 0.85 stroke none
circle 103,32 103,34.2
circle 110,22 110,25.2
circle 118,10 118,14.5
fill-opacity 1
EOF
)
robot quorrel_simple_robot1.png -1 -7 35 104 77 77 front look hmm 0.5 "$think"

# Frame 2, waving: lifted, head leaning away from the raised right hand,
# happy eyes, grin, motion marks beside the hand.
wave=$(cat <<EOF
fill none stroke $steel stroke-opacity 0.7 stroke-width 2.2 stroke-linecap round
path 'M 121,46 Q 125,54 121,62'
path 'M 126,42 Q 132,54 126,66'
stroke none
EOF
)
robot quorrel_simple_robot2.png -3 -6 35 104 113 54 back happy grin 0.8 "$wave"

# Frame 3, excited: jumped up, both hands high, star eyes, open mouth,
# sparkles around.
cheer=$(sparkle 14 30 6 "$amber"; sparkle 116 24 5 "$amber"; sparkle 112 94 4 "$cyan"; sparkle 15 86 3.5 "$cyan")
robot quorrel_simple_robot3.png -6 0 20 62 108 62 back star wow 1 "$cheer"

# ----------------------------------------------------------------- logo
# The robot's head as the mark, the name beside it; 200 x 64 fits the side
# panel's width at the window's minimum size.
logo() {
  {
    echo "viewbox 0 0 $((200*ss)) $((64*ss))"
    echo "scale $ss,$ss"
    echo "push graphic-context"
    echo "translate 1,7 scale 0.7,0.7 translate -21,0"
    head open smile 0.3
    echo "pop graphic-context"
    echo "font '$font' font-size 31 fill $ink stroke none"
    echo "text 68,35 'corvane'"
    echo "fill $cyan"
    echo "roundrectangle 70,44.2 154,46.4 1.1,1.1"
    echo "font-size 14 kerning 4"
    echo "text 160,49 'nlp'"
  } > "$work/logo.mvg"
  save_png "$out/corvane_logo_small.png" -size $((200*ss))x$((64*ss)) xc:none \
    -draw "$(cat "$work/logo.mvg")" -filter Lanczos -resize 200x64
}
logo

# ----------------------------------------------------------------- icon
# tiny_head: the head with only what survives at 16 and 32 pixels.
tiny_head() {
  cat <<EOF
stroke $deep stroke-width 5 stroke-linecap round fill none
line 64,24 64,12
stroke none fill $amber
circle 64,10 71,10
fill $teal
roundrectangle 20,38 32,60 5,5
roundrectangle 96,38 108,60 5,5
fill $shade
roundrectangle 28,22 100,76 19,19
fill $steel
roundrectangle 28,22 100,70 19,19
fill $visor
roundrectangle 35,31 93,65 13,13
fill $cyan
roundrectangle 45,37 57,59 6,6
roundrectangle 71,37 83,59 6,6
EOF
}

# icon_png SIZE: the head on a rounded tile of the panel's colour, so the
# icon reads on light and dark title bars alike.
icon_png() {
  local size=$1 px margin radius k
  px=$(( size * ss < 1024 ? 1024 : size * ss ))
  if [ "$size" -le 32 ]; then margin=2; radius=50; k=2.55; else margin=8; radius=56; k=2.3; fi
  local r=$(( px / 256 ))
  {
    echo "viewbox 0 0 $px $px"
    echo "scale $r,$r"
    echo "push graphic-context"
    echo "translate 128,133 scale $k,$k translate -64,-40"
    if [ "$size" -le 32 ]; then tiny_head; else head open smile 0.4; fi
    echo "pop graphic-context"
  } > "$work/icon.mvg"
  # The tile is a gentle top-to-bottom gradient cut to a rounded square.
  save_png "$work/icon$size.png" \
    \( -size ${px}x${px} "gradient:#2E2E44-$panel" \) \
    \( -size ${px}x${px} xc:black -fill white \
       -draw "scale $r,$r roundrectangle $margin,$margin $((256-margin)),$((256-margin)) $radius,$radius" \) \
    -alpha off -compose CopyOpacity -composite -compose Over \
    -draw "$(cat "$work/icon.mvg")" -filter Lanczos -resize "${size}x${size}"
}

icon_sizes=(16 32 48 64 128 256)
icon_files=()
for size in "${icon_sizes[@]}"; do
  icon_png "$size"
  icon_files+=("$work/icon$size.png")
done
"${im[@]}" "${icon_files[@]}" "$out/corvaneico.ico"
echo "make_assets: wrote the icon, the logo and the robot frames to $out"
