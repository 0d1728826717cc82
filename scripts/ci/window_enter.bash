# Sourced first by the window tests (which set `step` and `root`): checks the X tools, builds the
# browser unless TAMREL_SHELL_BIN names one, and runs the calling script again inside the loopback
# namespace; inside it, sourcing does nothing.
if [ -z "${TAMREL_IN_LOOPBACK:-}" ]; then
  for tool in Xvfb xdotool xwd; do
    command -v $tool >/dev/null || { echo "$step: $tool is missing (packages xvfb, xdotool, x11-apps)"; exit 1; }
  done
  if [ -z "${TAMREL_SHELL_BIN:-}" ]; then
    cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build/rel --target tamrel >/dev/null
  fi
  TAMREL_IN_LOOPBACK=1 exec "$root/../shared/tools/loopback-only" bash "$0" "$@"
fi
