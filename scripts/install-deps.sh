#!/usr/bin/env bash
# Installs every Debian 12 package the build, tests, benchmarks and fuzzers need.
# Idempotent: only missing packages are installed; apt-get update runs only then.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev lld
  # libraries
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev
  libgl-dev libegl-dev libglu1-mesa-dev libgl1-mesa-dri libegl-mesa0 libx11-dev
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libswscale-dev
  libpipewire-0.3-dev libssh2-1-dev libsqlite3-dev libarchive-dev
  # 7z: the map archive tests' outside writer and the battle sync's unpacker; bsdtar: a
  # benchmark peer of the map archive extraction
  p7zip-full libarchive-tools
  # zip: the lobby content scan tests build their .sdz archives with it
  zip
  librsvg2-dev libcairo2-dev libglib2.0-dev nlohmann-json3-dev
  # tests, benchmarks and their peers
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # the table benchmark's yardstick (benchmark only)
  libimgui-dev
  xvfb x11-apps x11-utils xdotool xclip xsel imagemagick
  # the colour picker's gradient oracle (colorsys)
  python3
  openssh-server openssh-client
  # the scripted SFTP server of the sftp tests
  python3-paramiko
  pipewire pipewire-bin wireplumber dbus-daemon
  # mkvinfo: the recorders' tests read a finished file's cues
  mkvtoolnix
  ffmpeg sqlite3 glslang-tools time trash-cli e2fsprogs tzdata libimage-exiftool-perl
  # real Ogg Vorbis files for the media probe's tests
  sound-theme-freedesktop
  # reference figures of the indicator tests (math, colorsys)
  python3
  fonts-dejavu-core fonts-jetbrains-mono fonts-noto-mono fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji
  assimp-testmodels libmeshoptimizer-dev libtinygltf-dev adwaita-icon-theme
  # the OBJ mode tests' reference reader of object lists
  libtinyobjloader-dev
  # xdg-open: the asset library's "Folder" button
  xdg-utils
  # the CD ripper's real peers for failure paths: the table-of-contents reader and eject
  cdparanoia eject
  # the CD ripper's CDDB client program, its loopback HTTPS peer's certificates, and the
  # disc identifier oracle of its tests
  curl openssl python3 python3-libdiscid
  # the lobby's map and engine downloads without curl
  wget
  # socat: the yardstick peer of the lobby flood benchmark (benchmark only)
  socat
  # the terminal's shell start-up file and its terminfo table (tput)
  bash bash-completion ncurses-bin ncurses-base
  # the audio save's file checkers (ogginfo, mp3val)
  vorbis-tools mp3val
  # the terminal throughput benchmark's peers (benchmark only)
  stterm xterm
  # the reference matrices of the S3O animation tests (tests only)
  libglm-dev
  # the DXT1 yardstick of the DDS decoder and terrain preparation benchmarks (benchmarks only)
  libsquish-dev
  # Boost Graph's A*: the route planner's yardstick (tests and benchmark only)
  libboost-graph-dev
  # luac5.4 -p checks the tests' Lua unit files; lua5.4 is the unit index benchmark's peer
  lua5.4
  # the TechA asset mirror's copier and its tests' peer (git is in the base system)
  rsync git
  # the lobby's unitsync peer: the Spring engine's libunitsync.so (needs libminizip1) and
  # the engine executable the library search starts from
  spring spring-common libminizip1
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  SUDO=sudo
fi

echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
# The package lists may be empty on a fresh machine; refresh them before the first install.
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
