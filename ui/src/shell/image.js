// An image from RGBA bytes, handed to the clipboard as it is.
export class Image {
  constructor(rgba, width, height) {
    this.rgba = rgba;
    this.width = width;
    this.height = height;
  }

  static async new(rgba, width, height) {
    const bytes = rgba instanceof Uint8Array ? rgba : new Uint8Array(rgba);
    if (!Number.isInteger(width) || !Number.isInteger(height) || width <= 0 || height <= 0) {
      throw new Error('image size must be positive integers');
    }
    if (bytes.length !== width * height * 4) {
      throw new Error(`expected ${width * height * 4} RGBA bytes, got ${bytes.length}`);
    }
    return new Image(bytes, width, height);
  }

  async size() {
    return { width: this.width, height: this.height };
  }
}
