// Calls `ready` once the image can be painted: at once if it already can, or
// when its load has failed.
export function when_ready(image, ready) {
  if (image.complete || !image.decode) ready();
  else image.decode().then(ready, ready);
}
