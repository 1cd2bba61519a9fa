# Shared by ./run and ./run-tests: installs the Debian packages the build needs.
# Sourced, not run.

DX_PACKAGES=(build-essential cmake ninja-build pkg-config libsdl2-dev libgtest-dev libbenchmark-dev
  libfreetype-dev fonts-dejavu-core libboost-context-dev clang libclang-rt-14-dev xvfb xauth xdotool libx11-dev)

dx_missing_packages() {
  local p missing=()
  for p in "${DX_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  echo "${missing[@]}"
}

dx_install_packages() {
  local missing
  missing=$(dx_missing_packages)
  [ -z "$missing" ] && return 0
  echo "Installing: $missing"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo="sudo"
    else
      echo "These Debian packages are missing: $missing" >&2
      echo "Install them as root (apt-get install $missing), or install sudo, and run again." >&2
      exit 1
    fi
  fi
  $sudo apt-get update -qq
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
}

# DX_JOBS sets how many jobs build and run the tests at once (default: one per core).
dx_jobs() {
  if [ -n "${DX_JOBS:-}" ]; then
    case "$DX_JOBS" in
      ''|*[!0-9]*|0) echo "DX_JOBS must be a positive whole number, not '$DX_JOBS'" >&2; return 1 ;;
    esac
    echo "$DX_JOBS"
    return 0
  fi
  nproc 2>/dev/null || echo 4
}
