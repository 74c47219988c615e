// I file del gioco nella pagina, al posto del file system di emscripten: il gioco apre solo il
// dizionario, in lettura, e i suoi byte sono quelli che la pagina gli da' in Module.file(nome)
// (null: il file non c'e'). Senza il file system il modulo e' piu' piccolo e parte prima.
// I numeri degli errori sono quelli di emscripten (WASI).
mergeInto(LibraryManager.library, {
  $aperti: {},

  __syscall_open__deps: ['$aperti'],
  __syscall_open: function(percorso, modo) {
    if ((modo & 3) !== 0) {
      return -2;  // EACCES: nessun file si scrive
    }
    const byte = Module.file(UTF8ToString(percorso));
    if (byte === null) {
      return -44;  // ENOENT
    }
    let fd = 3;
    while (aperti[fd]) {
      fd++;
    }
    aperti[fd] = { byte: byte, posizione: 0 };
    return fd;
  },

  fd_read__deps: ['$aperti'],
  fd_read: function(fd, iov, quanti, letti) {
    const f = aperti[fd];
    if (!f) {
      return 8;  // EBADF
    }
    let n = 0;
    for (let i = 0; i < quanti; i++) {
      const dove = HEAPU32[(iov >> 2) + 2 * i];
      const lunghezza = HEAPU32[(iov >> 2) + 2 * i + 1];
      const pezzo = f.byte.subarray(f.posizione, f.posizione + lunghezza);
      HEAPU8.set(pezzo, dove);
      f.posizione += pezzo.length;
      n += pezzo.length;
      if (pezzo.length < lunghezza) {
        break;
      }
    }
    HEAPU32[letti >> 2] = n;
    return 0;
  },

  fd_seek__deps: ['$aperti'],
  fd_seek: function(fd, basso, alto, da, nuova) {
    const f = aperti[fd];
    if (!f) {
      return 70;  // ESPIPE: lo standard input e l'output non si spostano
    }
    const base = [0, f.posizione, f.byte.length][da];
    const posizione = base + alto * 4294967296 + (basso >>> 0);
    if (base === undefined || posizione < 0) {
      return 28;  // EINVAL
    }
    f.posizione = posizione;
    HEAPU32[nuova >> 2] = posizione >>> 0;
    HEAPU32[(nuova >> 2) + 1] = Math.floor(posizione / 4294967296);
    return 0;
  },

  fd_close__deps: ['$aperti'],
  fd_close: function(fd) {
    if (!aperti[fd]) {
      return 8;
    }
    delete aperti[fd];
    return 0;
  },

  // Nessun file e' un terminale; le opzioni di un file aperto non cambiano niente.
  __syscall_ioctl: function() {
    return -59;  // ENOTTY
  },
  __syscall_fcntl64: function() {
    return 0;
  },
});
