# The command line of the shell benchmarks, [--quick] [BUILD_DIR], taken as the programs
# take theirs: --help (or -h) prints the usage and the script's opening comment and exits 0;
# an unknown option or a second folder prints the usage line and the reason to standard
# error and exits 2.
#
# bench_parse_args SCRIPT "$@": sets quick (0 or 1) and build (BUILD_DIR, build/ by default).
bench_parse_args() {
  local script=$1
  shift
  local usage="Usage: $script [--quick] [BUILD_DIR]"
  quick=0
  build=""
  while (($#)); do
    case $1 in
      -h | --help)
        printf '%s\n\n' "$usage"
        sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$script"
        exit 0
        ;;
      --quick) quick=1 ;;
      -*)
        printf '%s\n%s: unknown option %s (--help lists the options)\n' "$usage" "$script" "$1" >&2
        exit 2
        ;;
      *)
        if [[ -n "$build" ]]; then
          printf '%s\n%s: unexpected argument %s (--help lists the options)\n' "$usage" "$script" "$1" >&2
          exit 2
        fi
        build=$1
        ;;
    esac
    shift
  done
  build=${build:-$ROOT/build}
}
