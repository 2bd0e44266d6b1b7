import { bytes_to_base64, invoke } from './core.js';

export function writeText(text) {
  return invoke('plugin:clipboard-manager|write_text', { text: String(text) });
}

// image: an Image of image.js.
export function writeImage(image) {
  return invoke('plugin:clipboard-manager|write_image', {
    image: { rgba: bytes_to_base64(image.rgba), width: image.width, height: image.height },
  });
}
