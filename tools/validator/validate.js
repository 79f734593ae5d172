#!/usr/bin/env node
// Test-only: validates a .glb, .gltf or .b3dm file with the Khronos glTF validator
// and prints the validator's report as JSON. For a .b3dm the embedded glb is
// validated: its offset follows from the four table lengths in the 28-byte header.
// Exit status: 0 no errors, 1 the validator found errors, 2 the file could not be
// read or is not a well-formed container.
'use strict';

const fs = require('fs');
const path = require('path');
const validator = require('gltf-validator');

function fail(message) {
  process.stderr.write(`validate.js: ${message}\n`);
  process.exit(2);
}

function embeddedGlb(bytes) {
  if (bytes.length < 28) fail('b3dm shorter than its 28-byte header');
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const byteLength = view.getUint32(8, true);
  if (byteLength !== bytes.length) {
    fail(`b3dm byteLength ${byteLength} differs from the file size ${bytes.length}`);
  }
  let offset = 28;
  for (let field = 12; field < 28; field += 4) offset += view.getUint32(field, true);
  if (offset > bytes.length) fail(`b3dm tables end at ${offset}, past the end of the file`);
  return bytes.subarray(offset);
}

async function main() {
  const file = process.argv[2];
  if (!file || process.argv.length > 3) fail('usage: validate.js <file.glb|file.gltf|file.b3dm>');
  let bytes;
  try {
    bytes = new Uint8Array(fs.readFileSync(file));
  } catch (error) {
    fail(`cannot read ${file}: ${error.message}`);
  }
  const extension = path.extname(file).toLowerCase();
  if (extension === '.b3dm') {
    if (Buffer.from(bytes.subarray(0, 4)).toString('latin1') !== 'b3dm') fail('no b3dm magic');
    bytes = embeddedGlb(bytes);
  }
  const folder = path.dirname(file);
  const report = await validator.validateBytes(bytes, {
    uri: path.basename(file),
    format: extension === '.gltf' ? 'gltf' : 'glb',
    maxIssues: 0,
    // External resources stay inside the file's own folder.
    externalResourceFunction: (uri) => new Promise((resolve, reject) => {
      const target = path.resolve(folder, decodeURIComponent(uri));
      if (path.relative(folder, target).startsWith('..')) {
        reject(new Error(`resource outside the file's folder: ${uri}`));
        return;
      }
      fs.readFile(target, (error, data) => (error ? reject(error) : resolve(new Uint8Array(data))));
    }),
  });
  process.stdout.write(`${JSON.stringify(report, null, 2)}\n`);
  process.exit(report.issues.numErrors > 0 ? 1 : 0);
}

main().catch((error) => fail(error && error.stack ? error.stack : String(error)));
