'use strict';

// Hashes and the cipher for the game's own code (web/src/crypto_web.cpp).
function makeQorCrypto({ md5, sha256, cbc }) {
  const put = (bytes, out) => { Module.HEAPU8.set(bytes, out); return bytes.length; };
  return {
    md5(data, out) { return put(md5(data.slice()), out); },
    sha256(data, out) { return put(sha256(data.slice()), out); },
    aesCbc(encrypt, key, iv, data, out) {
      try {
        const c = cbc(key.slice(), iv.slice());
        return put(encrypt ? c.encrypt(data.slice()) : c.decrypt(data.slice()), out);
      } catch (e) {
        return -1;
      }
    },
  };
}
