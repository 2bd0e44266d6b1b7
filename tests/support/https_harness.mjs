#!/usr/bin/env node
// A scripted HTTPS server on 127.0.0.1 for the network tests and benchmarks
// (Node's standard library and the openssl command only; never a public host).
//
//   node tests/support/https_harness.mjs --dir DIR [--routes FILE]
//
// DIR receives the certificates (a throw-away CA, a second CA nobody trusts,
// and their leaf certificates), network.json (a KEMRIT_TEST_NETWORK file that
// points every client at this server) and requests.log. Routes come from FILE,
// read again whenever it changes, or, without --routes, from standard input
// (read to its end). When everything listens it prints one line of JSON:
//   {"ready":true,"port":…,"base":"https://127.0.0.1:…","ca":…,"otherCa":…,
//    "wrongNamePort":…,"untrustedPort":…,"tarpitPort":…,"proxyPort":…,
//    "closedPort":…,"network":DIR/network.json,"log":DIR/requests.log,
//    "paths":{"mirrors":[…],"repository":…,"catalog":…,"updateServers":[…]}}
// and runs until it is signalled or its parent process ends.
//
// Listeners: "main" (trusted certificate for 127.0.0.1, localhost and
// *.kemrit.test),
// "wrongName" (trusted CA, certificate for another name only), "untrusted"
// (certificate of the second CA), "tarpit" (accepts TCP, never speaks TLS),
// "proxy" (plain-HTTP CONNECT proxy to loopback ports), and closedPort, where
// nothing listens.
//
// Routes: a JSON array (or {"routes": [...]}) of objects:
//   path      request target to match, query included ("prefix": true to match
//             the start); "host" to match the Host name as well
//   status    default 200; "headers": {name: value} added as given
//   body      text | "bodyBase64" | "bodyFile" (a path) | "json" (any value,
//             written compactly) | "fill": {"size": N, "prefix": "\"",
//             "suffix": "\"", "char": "a"} (exactly N bytes)
//   encoding  "identity" (default), "gzip", "br", "corrupt-gzip", "corrupt-br"
//             (the Content-Encoding header is set; "level" sets the quality)
//   mode      "length" (Content-Length, default), "chunked", "close" (no
//             length: the body ends when the connection does)
//   announce  a Content-Length to send in place of the true one
//   cutAfter  send this many bytes of the encoded body, then drop the connection
//   stallAfter send this many bytes, then nothing more (the connection stays)
//   trickle   {"bytes": n, "everyMs": t}: the body in pieces of n bytes
//   noResponse true: read the request, never answer
//   delayMs   wait before the status line
// An unknown target answers 404 "not found".
//
// requests.log gets one JSON line per event, written before the answer:
//   {"listener":"main","method":"GET","path":…,"host":…,"userAgent":…,
//    "acceptEncoding":…}, {"listener":"proxy","method":"CONNECT","target":
//   "127.0.0.1:…","authorization":bool}, {"listener":"tarpit","event":"connection"}.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import https from "node:https";
import net from "node:net";
import path from "node:path";
import zlib from "node:zlib";

function parse_args(argv) {
  const options = { dir: null, routes: null };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === "--dir") options.dir = argv[++i];
    else if (argv[i] === "--routes") options.routes = argv[++i];
    else throw new Error(`unknown argument ${argv[i]}`);
  }
  if (!options.dir) throw new Error("usage: https_harness.mjs --dir DIR [--routes FILE]");
  return options;
}

// --- certificates -----------------------------------------------------------

function openssl_config(file, common_name, extensions) {
  fs.writeFileSync(file, `[req]\ndistinguished_name = dn\nprompt = no\n[dn]\nCN = ${common_name}\n[ext]\n${extensions}\n`);
}

function make_ca(dir, name) {
  const config = path.join(dir, `${name}.cnf`);
  openssl_config(config, `kemrit ${name}`,
    "basicConstraints = critical,CA:TRUE\nkeyUsage = critical,keyCertSign,cRLSign\nsubjectKeyIdentifier = hash");
  const key = path.join(dir, `${name}.key`);
  const cert = path.join(dir, `${name}.pem`);
  execFileSync("openssl", ["req", "-x509", "-config", config, "-extensions", "ext", "-newkey", "ec",
    "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-keyout", key, "-out", cert],
  { stdio: ["ignore", "ignore", "pipe"] });
  return { key, cert };
}

function make_leaf(dir, name, ca, alt_names) {
  const config = path.join(dir, `${name}.cnf`);
  openssl_config(config, name,
    "basicConstraints = critical,CA:FALSE\nkeyUsage = critical,digitalSignature\n" +
    `extendedKeyUsage = serverAuth\nsubjectAltName = ${alt_names}\nauthorityKeyIdentifier = keyid`);
  const key = path.join(dir, `${name}.key`);
  const cert = path.join(dir, `${name}.pem`);
  execFileSync("openssl", ["req", "-x509", "-config", config, "-extensions", "ext", "-newkey", "ec",
    "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-CA", ca.cert, "-CAkey", ca.key,
    "-keyout", key, "-out", cert], { stdio: ["ignore", "ignore", "pipe"] });
  return { key: fs.readFileSync(key), cert: fs.readFileSync(cert) };
}

// --- routes and bodies --------------------------------------------------------

class Routes {
  constructor(file, text) {
    this.file = file;
    this.stamp = null;
    this.list = [];
    this.bodies = new Map();
    if (file) this.reload();
    else this.load(text);
  }

  load(text) {
    const parsed = JSON.parse(text);
    const list = Array.isArray(parsed) ? parsed : parsed.routes;
    if (!Array.isArray(list)) throw new Error("routes: a JSON array of routes, or {\"routes\": [...]}");
    this.list = list;
    // Encoded bodies are made here, before any request waits for them.
    const wanted = new Map();
    for (const route of list) {
      const key = body_key(route);
      wanted.set(key, this.bodies.get(key) ?? encode(route));
    }
    this.bodies = wanted;
  }

  reload() {
    const stat = fs.statSync(this.file);
    const stamp = `${stat.mtimeMs}:${stat.size}:${stat.ino}`;
    if (stamp === this.stamp) return;
    this.load(fs.readFileSync(this.file, "utf8"));
    this.stamp = stamp;
  }

  find(target, host) {
    if (this.file) this.reload();
    for (const route of this.list) {
      if (route.host !== undefined && route.host !== host) continue;
      if (route.prefix ? target.startsWith(route.path) : target === route.path) return route;
    }
    return null;
  }

  body(route) {
    return this.bodies.get(body_key(route));
  }
}

function body_key(route) {
  return JSON.stringify([route.body, route.bodyBase64, route.bodyFile, route.json, route.fill, route.encoding ?? "identity",
    route.level]);
}

function plain_body(route) {
  if (route.body !== undefined) return Buffer.from(route.body, "utf8");
  if (route.bodyBase64 !== undefined) return Buffer.from(route.bodyBase64, "base64");
  if (route.bodyFile !== undefined) return fs.readFileSync(route.bodyFile);
  if (route.json !== undefined) return Buffer.from(JSON.stringify(route.json), "utf8");
  if (route.fill !== undefined) {
    const { size, prefix = "", suffix = "", char = "a" } = route.fill;
    const out = Buffer.alloc(size, char);
    out.write(prefix, 0);
    out.write(suffix, size - Buffer.byteLength(suffix));
    return out;
  }
  return Buffer.alloc(0);
}

function damage(buffer) {
  const out = Buffer.from(buffer);
  // Keep the first bytes (gzip's header) so the decoder starts, then garble.
  for (let i = Math.min(12, out.length); i < out.length; i++) out[i] ^= 0x5a;
  return out;
}

function encode(route) {
  const plain = plain_body(route);
  const encoding = route.encoding ?? "identity";
  switch (encoding) {
    case "identity": return { bytes: plain, header: null };
    case "gzip": return { bytes: zlib.gzipSync(plain, { level: route.level ?? 6 }), header: "gzip" };
    case "br": return { bytes: brotli(plain, route.level), header: "br" };
    case "corrupt-gzip": return { bytes: damage(zlib.gzipSync(plain)), header: "gzip" };
    case "corrupt-br": return { bytes: damage(brotli(plain, route.level)), header: "br" };
    default: throw new Error(`unknown encoding ${encoding}`);
  }
}

function brotli(plain, level) {
  return zlib.brotliCompressSync(plain, {
    params: { [zlib.constants.BROTLI_PARAM_QUALITY]: level ?? 5, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: plain.length },
  });
}

// --- answering --------------------------------------------------------------

function head_text(status, headers) {
  let text = `HTTP/1.1 ${status} ${http.STATUS_CODES[status] ?? "Status"}\r\n`;
  for (const [name, value] of headers) text += `${name}: ${value}\r\n`;
  return text + "\r\n";
}

function chunk(bytes) {
  return Buffer.concat([Buffer.from(`${bytes.length.toString(16)}\r\n`), bytes, Buffer.from("\r\n")]);
}

function answer(socket, route, encoded) {
  const mode = route.mode ?? "length";
  const body = encoded.bytes;
  const headers = [];
  if (encoded.header) headers.push(["Content-Encoding", encoded.header]);
  if (mode === "length") headers.push(["Content-Length", String(route.announce ?? body.length)]);
  if (mode === "chunked") headers.push(["Transfer-Encoding", "chunked"]);
  headers.push(["Connection", "close"]);
  for (const [name, value] of Object.entries(route.headers ?? {})) headers.push([name, value]);
  socket.write(head_text(route.status ?? 200, headers));

  const frame = (bytes) => (mode === "chunked" ? chunk(bytes) : bytes);
  const limit = route.cutAfter ?? route.stallAfter ?? body.length;
  const finish = () => {
    if (route.cutAfter !== undefined) socket.destroy();
    else if (route.stallAfter !== undefined) return;
    else {
      if (mode === "chunked") socket.write("0\r\n\r\n");
      socket.end();
    }
  };
  if (route.trickle) {
    const { bytes = 1, everyMs = 100 } = route.trickle;
    let sent = 0;
    const timer = setInterval(() => {
      if (socket.destroyed || sent >= limit) {
        clearInterval(timer);
        if (!socket.destroyed) finish();
        return;
      }
      const piece = body.subarray(sent, Math.min(limit, sent + bytes));
      sent += piece.length;
      socket.write(frame(piece));
    }, everyMs);
    socket.on("close", () => clearInterval(timer));
    return;
  }
  if (limit > 0) socket.write(frame(body.subarray(0, limit)));
  finish();
}

function make_handler(listener, routes, log) {
  return (req, res) => {
    const host = (req.headers.host ?? "").replace(/:\d+$/, "");
    log({ listener, method: req.method, path: req.url, host: req.headers.host ?? null,
      userAgent: req.headers["user-agent"] ?? null, acceptEncoding: req.headers["accept-encoding"] ?? null });
    const socket = req.socket;
    socket.on("error", () => {});
    let route;
    try {
      route = routes.find(req.url, host);
    } catch (error) {
      res.writeHead(500, { "Content-Type": "text/plain", Connection: "close" });
      res.end(`routes: ${error.message}`);
      return;
    }
    if (!route) {
      res.writeHead(404, { "Content-Type": "text/plain", Connection: "close" });
      res.end("not found");
      return;
    }
    if (route.noResponse) return;
    // The answer is written straight to the connection so that lengths,
    // framing and cuts are exactly as the route says; the connection closes
    // after it.
    const go = () => answer(socket, route, routes.body(route));
    if (route.delayMs) setTimeout(go, route.delayMs);
    else go();
  };
}

// --- listeners --------------------------------------------------------------

function listen(server) {
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => resolve(server.address().port));
  });
}

function make_proxy(log) {
  const proxy = http.createServer((req, res) => {
    log({ listener: "proxy", method: req.method, target: req.url });
    res.writeHead(405, { Connection: "close" });
    res.end();
  });
  proxy.on("connect", (req, client, head) => {
    log({ listener: "proxy", method: "CONNECT", target: req.url,
      authorization: req.headers["proxy-authorization"] !== undefined });
    client.on("error", () => {});
    const match = /^(127\.0\.0\.1|localhost):(\d+)$/.exec(req.url);
    if (!match) {
      client.end("HTTP/1.1 403 Forbidden\r\nConnection: close\r\n\r\n");
      return;
    }
    const upstream = net.connect(Number(match[2]), "127.0.0.1", () => {
      client.write("HTTP/1.1 200 Connection Established\r\n\r\n");
      if (head.length) upstream.write(head);
      upstream.pipe(client);
      client.pipe(upstream);
    });
    upstream.on("error", () => client.destroy());
    client.on("close", () => upstream.destroy());
  });
  return proxy;
}

async function closed_port() {
  const server = net.createServer();
  const port = await listen(server);
  await new Promise((resolve) => server.close(resolve));
  return port;
}

async function read_stdin() {
  const parts = [];
  for await (const part of process.stdin) parts.push(part);
  return Buffer.concat(parts).toString("utf8");
}

async function main() {
  const options = parse_args(process.argv.slice(2));
  const dir = path.resolve(options.dir);
  fs.mkdirSync(dir, { recursive: true });
  const log_file = path.join(dir, "requests.log");
  fs.writeFileSync(log_file, "");
  const log = (entry) => fs.appendFileSync(log_file, JSON.stringify(entry) + "\n");

  const routes = options.routes ? new Routes(path.resolve(options.routes), null) : new Routes(null, await read_stdin());

  const ca = make_ca(dir, "ca");
  const other_ca = make_ca(dir, "other-ca");
  // The dotted test names are for the logo look-up, which refuses IP
  // addresses and names without a dot: tests map them to this server with
  // "connectTo".
  const good = make_leaf(dir, "leaf", ca, "IP:127.0.0.1,DNS:localhost,DNS:*.kemrit.test");
  const wrong_name = make_leaf(dir, "wrong-name", ca, "DNS:other-name.invalid");
  const untrusted = make_leaf(dir, "untrusted", other_ca, "IP:127.0.0.1,DNS:localhost");

  const tls_server = (name, pair) => {
    const server = https.createServer({ key: pair.key, cert: pair.cert }, make_handler(name, routes, log));
    server.on("tlsClientError", () => {});
    // Slow-body and stall routes hold requests open for as long as a test wants.
    server.requestTimeout = 0;
    server.headersTimeout = 0;
    return server;
  };

  const main_port = await listen(tls_server("main", good));
  const wrong_name_port = await listen(tls_server("wrongName", wrong_name));
  const untrusted_port = await listen(tls_server("untrusted", untrusted));
  const tarpit = net.createServer((socket) => {
    log({ listener: "tarpit", event: "connection" });
    socket.on("error", () => {});
  });
  const tarpit_port = await listen(tarpit);
  const proxy_port = await listen(make_proxy(log));

  const base = `https://127.0.0.1:${main_port}`;
  const paths = {
    mirrors: [`${base}/mirror1/npm`, `${base}/mirror2/npm`, `${base}/mirror3/npm`, `${base}/mirror4`],
    repository: `${base}/repo`,
    catalog: `${base}/api`,
    updateServers: [`${base}/site`, `${base}/site-mirror`],
  };
  const network_file = path.join(dir, "network.json");
  fs.writeFileSync(network_file, JSON.stringify({ ca: ca.cert, ...paths }));

  const parent = process.ppid;
  setInterval(() => {
    if (process.ppid !== parent) process.exit(0);
  }, 500);
  for (const signal of ["SIGTERM", "SIGINT", "SIGHUP"]) process.on(signal, () => process.exit(0));

  process.stdout.write(JSON.stringify({
    ready: true, port: main_port, base, ca: ca.cert, otherCa: other_ca.cert,
    wrongNamePort: wrong_name_port, untrustedPort: untrusted_port, tarpitPort: tarpit_port,
    proxyPort: proxy_port, closedPort: await closed_port(), network: network_file, log: log_file, paths,
  }) + "\n");
}

main().catch((error) => {
  process.stderr.write(`https_harness: ${error.stack ?? error}\n`);
  process.exit(1);
});
