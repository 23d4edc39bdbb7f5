// Pictures of the game as rows of RGB bytes: reading them, boxes, masks of pixels, PNG files.
'use strict';

const zlib = require('node:zlib');

// The game's picture.
const screen = { width: 640, height: 480 };

// Half-open: left <= x < right, top <= y < bottom.
class Box {
  constructor(left, top, right, bottom) {
    Object.assign(this, { left, top, right, bottom });
  }

  contains(x, y) {
    return this.left <= x && x < this.right && this.top <= y && y < this.bottom;
  }
}

class Picture {
  constructor(width, height, rgb) {
    Object.assign(this, { width, height, rgb });
  }

  // Rows from the bottom of RGBA bytes, as WebGL's readPixels gives them.
  static fromGlPixels(width, height, rgba) {
    const rgb = Buffer.alloc(width * height * 3);
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) {
        const from = ((height - 1 - y) * width + x) * 4;
        rgb.set(rgba.subarray(from, from + 3), (y * width + x) * 3);
      }
    }
    return new Picture(width, height, rgb);
  }

  // A binary PPM (P6) of 8-bit samples, as ImageMagick writes it.
  static fromPpm(bytes) {
    const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(bytes.subarray(0, 64).toString('latin1'));
    if (!header) throw new Error('not an 8-bit binary PPM');
    const [whole, width, height] = header;
    return new Picture(Number(width), Number(height), bytes.subarray(whole.length));
  }

  // An 8-bit RGB or RGBA PNG without interlacing, as Chromium's screenshots are.
  static fromPng(bytes) {
    let width = 0;
    let height = 0;
    let channels = 0;
    const data = [];
    for (let at = 8; at < bytes.length;) {
      const length = bytes.readUInt32BE(at);
      const type = bytes.toString('latin1', at + 4, at + 8);
      const body = bytes.subarray(at + 8, at + 8 + length);
      if (type === 'IHDR') {
        [width, height] = [body.readUInt32BE(0), body.readUInt32BE(4)];
        channels = { 2: 3, 6: 4 }[body[9]];
        if (body[8] !== 8 || !channels || body[12] !== 0) throw new Error('not an 8-bit RGB(A) PNG');
      }
      if (type === 'IDAT') data.push(body);
      at += 12 + length;
    }
    const raw = zlib.inflateSync(Buffer.concat(data));
    const stride = width * channels;
    const rows = Buffer.alloc(stride * height);
    for (let y = 0; y < height; ++y) {
      const filter = raw[y * (stride + 1)];
      const row = y * stride;
      const from = y * (stride + 1) + 1;
      // The filters of large screenshots, without a call a byte.
      if (filter === 0) {
        raw.copy(rows, row, from, from + stride);
        continue;
      }
      if (filter === 1) {
        raw.copy(rows, row, from, from + channels);
        for (let i = channels; i < stride; ++i) rows[row + i] = raw[from + i] + rows[row + i - channels];
        continue;
      }
      if (filter === 2 && y > 0) {
        for (let i = 0; i < stride; ++i) rows[row + i] = raw[from + i] + rows[row - stride + i];
        continue;
      }
      for (let i = 0; i < stride; ++i) {
        const left = i >= channels ? rows[y * stride + i - channels] : 0;
        const up = y > 0 ? rows[(y - 1) * stride + i] : 0;
        const upLeft = y > 0 && i >= channels ? rows[(y - 1) * stride + i - channels] : 0;
        rows[y * stride + i] = raw[y * (stride + 1) + 1 + i] + unfiltered(filter, left, up, upLeft);
      }
    }
    if (channels === 3) return new Picture(width, height, rows);
    const rgb = Buffer.alloc(width * height * 3);
    for (let p = 0, q = 0; p < rows.length; p += 4, q += 3) {
      rgb[q] = rows[p];
      rgb[q + 1] = rows[p + 1];
      rgb[q + 2] = rows[p + 2];
    }
    return new Picture(width, height, rgb);
  }

  at(x, y) {
    const i = (y * this.width + x) * 3;
    return [this.rgb[i], this.rgb[i + 1], this.rgb[i + 2]];
  }

  lit(x, y) {
    const i = (y * this.width + x) * 3;
    return (this.rgb[i] | this.rgb[i + 1] | this.rgb[i + 2]) !== 0;
  }

  // The largest difference of a channel between this picture's pixel and
  // the other's, at the same place or at (otherX, otherY).
  difference(other, x, y, otherX = x, otherY = y) {
    const a = this.at(x, y);
    const b = other.at(otherX, otherY);
    return Math.max(Math.abs(a[0] - b[0]), Math.abs(a[1] - b[1]), Math.abs(a[2] - b[2]));
  }

  count(box, wanted) {
    let n = 0;
    for (let y = box.top; y < box.bottom; ++y) for (let x = box.left; x < box.right; ++x) n += wanted(x, y) ? 1 : 0;
    return n;
  }

  litIn(box) {
    return this.count(box, (x, y) => this.lit(x, y));
  }

  allBlack() {
    return this.rgb.every((v) => v === 0);
  }

  // An 8-bit RGB PNG, for people to look at.
  png() {
    const row = this.width * 3;
    const raw = Buffer.alloc((row + 1) * this.height);
    for (let y = 0; y < this.height; ++y) this.rgb.copy(raw, y * (row + 1) + 1, y * row, (y + 1) * row);
    const header = Buffer.alloc(13);
    header.writeUInt32BE(this.width, 0);
    header.writeUInt32BE(this.height, 4);
    header.set([8, 2, 0, 0, 0], 8);
    return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
      chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
  }
}

// What a PNG row filter adds to a byte, from its neighbours to the left, above and above left.
function unfiltered(filter, left, up, upLeft) {
  switch (filter) {
    case 0: return 0;
    case 1: return left;
    case 2: return up;
    case 3: return (left + up) >> 1;
    case 4: {
      const estimate = left + up - upLeft;
      const [a, b, c] = [Math.abs(estimate - left), Math.abs(estimate - up), Math.abs(estimate - upLeft)];
      return a <= b && a <= c ? left : b <= c ? up : upLeft;
    }
    default: throw new Error(`PNG row filter ${filter}`);
  }
}

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const typed = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(typed));
  return Buffer.concat([length, typed, crc]);
}

// PNG's CRC-32 (node 18's zlib module has no crc32()).
function crc32(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; ++k) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return (crc ^ 0xffffffff) >>> 0;
}

// One flag a pixel.
class Mask {
  constructor(width, height, set = new Uint8Array(width * height)) {
    Object.assign(this, { width, height, set });
  }

  static where(a, b, differs) {
    const mask = new Mask(a.width, a.height);
    for (let y = 0; y < a.height; ++y) for (let x = 0; x < a.width; ++x) mask.set[y * a.width + x] = differs(x, y) ? 1 : 0;
    return mask;
  }

  at(x, y) {
    return this.set[y * this.width + x] !== 0;
  }

  // Every pixel within `margin` (a square) of a set one, set.
  widened(margin) {
    const pass = (mask, dx, dy) => {
      const out = new Mask(mask.width, mask.height);
      for (let y = 0; y < mask.height; ++y) {
        for (let x = 0; x < mask.width; ++x) {
          let any = false;
          for (let d = -margin; d <= margin && !any; ++d) {
            const sx = x + d * dx;
            const sy = y + d * dy;
            any = sx >= 0 && sx < mask.width && sy >= 0 && sy < mask.height && mask.at(sx, sy);
          }
          out.set[y * mask.width + x] = any ? 1 : 0;
        }
      }
      return out;
    };
    return pass(pass(this, 1, 0), 0, 1);
  }
}

module.exports = { Box, Mask, Picture, screen };
