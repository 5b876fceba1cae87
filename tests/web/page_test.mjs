// The page as a person uses it, in headless Chromium through a local server:
// it loads without console errors, its progress bar grows as the files come
// over a slow line, it shows the intro's loading lines and the
// photosensitivity notice, starts on a click, shows changing frames
// letterboxed at 4:3, plays the music (the audio context runs and the polled
// order advances), Pause holds it still and lets it go on; the controls have
// names and are reached by keyboard (F2), keys there are not the show's, and
// the End show button pressed by keyboard leads to the closing scene and the
// farewell line on the page. A site with
// missing and broken files names them all in one line and does not start.
// Usage: node page_test.mjs BUILD_WEB [SCREENSHOT.png]
import { readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { serve, findChromium, launch, loadPuppeteer, tally, collectErrors } from './browser.mjs';
import { decodePng } from './png.mjs';

const [web, keep] = process.argv.slice(2);
const puppeteer = loadPuppeteer(web);
const { check, finish } = tally();

const server = await serve(join(web, 'site'));
const browser = await launch(puppeteer, findChromium(), 1000, 600);
const errors = [];
try {
  const page = await browser.newPage();
  collectErrors(page, errors);
  // Loading over a slow line (2 MB/s): the progress bar grows as the bytes come.
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 20, downloadThroughput: 2e6, uploadThroughput: -1 });
  await page.goto(server.url, { waitUntil: 'load' });
  const seen = new Set();
  while (await page.evaluate(() => document.getElementById('start').hidden && !zorbalux.loadError)) {
    const p = await page.evaluate(() => { const e = document.getElementById('loading'); return { v: e.value, max: e.max, hidden: e.hidden }; });
    if (!p.hidden && p.v > 0 && p.v < p.max) seen.add(Math.round((p.v / p.max) * 20));
    await new Promise((r) => setTimeout(r, 50));
  }
  await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  check('the progress bar grows as the files arrive, then gives way', seen.size >= 4 &&
    await page.evaluate(() => document.getElementById('loading').hidden), `${seen.size} steps of 20 seen`);

  // Loading: the intro's own lines with the twenty marks, then the start prompt.
  await page.waitForFunction(() => !document.getElementById('start').hidden, { timeout: 60000 });
  const loading = await page.evaluate(() => document.getElementById('console').textContent);
  check('the console shows the loader line with twenty marks', /\u25a0 WaiTiNg foR thE liTTle lOaDer: \+{20}/.test(loading), JSON.stringify(loading));
  const prompt = await page.evaluate(() => document.getElementById('start').innerText);
  check('the start prompt carries the photosensitivity notice',
    prompt.includes('Warning: this show has flickering light. It may trigger seizures in people with photosensitive epilepsy.'),
    JSON.stringify(prompt));

  // Start by a click; frames come and change.
  await page.mouse.click(500, 300);
  await page.waitForFunction(() => zorbalux.frames > 10, { timeout: 30000 });
  const picture = () => page.evaluate(() => document.getElementById('screen').toDataURL());
  const first = await picture();
  await new Promise((r) => setTimeout(r, 1500));
  check('the frames change', (await picture()) !== first);

  // 4:3 in a 1000 x 600 window: 800 x 600 in the middle, black bands beside it.
  const box = await page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return { x: r.x, y: r.y, w: r.width, h: r.height };
  });
  check('the picture is 4:3 and centred', Math.abs(box.w / box.h - 4 / 3) < 0.01 && Math.abs(box.x - (1000 - box.w) / 2) < 1,
    JSON.stringify(box));
  const shot = decodePng(Buffer.from(await page.screenshot({ type: 'png' })));
  if (keep) writeFileSync(keep, await page.screenshot({ type: 'png' }));
  const brightness = (x0, x1) => {
    let sum = 0;
    let n = 0;
    for (let y = 40; y < shot.height - 40; y += 4) {
      for (let x = x0; x < x1; x += 2) {
        const at = (y * shot.width + x) * 3;
        sum += shot.rgb[at] + shot.rgb[at + 1] + shot.rgb[at + 2];
        ++n;
      }
    }
    return sum / n / 3;
  };
  const left = brightness(0, Math.floor(box.x) - 2);
  const right = brightness(Math.ceil(box.x + box.w) + 2, shot.width);
  const inside = brightness(Math.ceil(box.x) + 10, Math.floor(box.x + box.w) - 10);
  check('the screenshot shows the show letterboxed', left < 2 && right < 2 && inside > 5,
    `bands ${left.toFixed(1)} and ${right.toFixed(1)}, picture ${inside.toFixed(1)}`);

  // The music: the audio context runs and the position heard moves on to the next order.
  const state = await page.evaluate(() => zorbalux.music?.context.state);
  check('the audio context is running', state === 'running', state);
  const heard = () => page.evaluate(() => zorbalux.music.heard());
  const before = await heard();
  await page.waitForFunction((p) => (zorbalux.music.heard() >> 16) > (p >> 16), { timeout: 20000 }, before)
    .catch(() => {});
  const after = await heard();
  check('the polled order advances', before >= 0 && (after >> 16) > (before >> 16), `from ${before >> 16}:${before & 0xffff} to ${after >> 16}:${after & 0xffff}`);

  // The browser takes the sound away: it suspends the audio context and
  // refuses to resume it for 1.5 s, then later closes it. Meanwhile the
  // position goes on at the music's own pace, on the page's clock; within 2 s
  // of the browser's giving way the context runs again and the position is
  // heard from it, never stepping back; one console line each time says the
  // sound is lost and one that it is back. (From order 4 on the module keeps
  // one speed, so that rows count time.)
  await page.waitForFunction(() => (zorbalux.music.heard() >> 16) >= 4, { timeout: 30000 }).catch(() => {});
  const takeAway = (how) => page.evaluate(async (how) => {
    const music = zorbalux.music;
    const pause = () => new Promise((r) => setTimeout(r, 10));
    const sample = async (ms, into) => {
      for (const end = performance.now() + ms; performance.now() < end; await pause()) into.push(music.heard());
    };
    const before = [];
    const beforeTimes = [];
    for (const end = performance.now() + 1500; performance.now() < end; await pause()) {
      before.push(music.heard());
      beforeTimes.push(performance.now());
    }
    const resume = AudioContext.prototype.resume;
    if (how === 'suspend') AudioContext.prototype.resume = function refused() { return Promise.resolve(); };
    const takenAt = performance.now();
    if (how === 'suspend') await music.context.suspend(); else await music.context.close();
    const during = [];
    await sample(how === 'suspend' ? 1500 : 0, during);
    const lostMeanwhile = music.lost();
    AudioContext.prototype.resume = resume;
    const freedAt = performance.now();
    const after = [];
    let backIn = null;
    for (const end = freedAt + 3000; performance.now() < end; await pause()) {
      after.push(music.heard());
      if (backIn === null && !music.lost() && music.context.state === 'running') backIn = performance.now() - freedAt;
    }
    // The pace before, from the moments of the first and the last row change
    // seen (a count of changes alone is a row off either way).
    const changedAt = beforeTimes.filter((t, i) => i > 0 && before[i] !== before[i - 1]);
    const rowSeconds = changedAt.length >= 2 ? (changedAt.at(-1) - changedAt[0]) / 1000 / (changedAt.length - 1) : 1.5;
    return { before, during, after, lostMeanwhile, backIn, rowSeconds, seconds: (performance.now() - takenAt) / 1000 };
  }, how);
  const changes = (positions) => positions.filter((p, i) => i > 0 && p !== positions[i - 1]).length;
  const show = (p) => `${p >> 16}:${p & 0xffff}`;
  for (const [how, done] of [['suspend', 'suspended'], ['close', 'closed']]) {
    const linesBefore = (await page.evaluate(() => zorbalux.consoleText())).split('\n').length;
    const r = await takeAway(how);
    const rowSeconds = r.rowSeconds;
    const all = [...r.before, ...r.during, ...r.after];
    const steppedBack = all.findIndex((p, i) => i > 0 && p < all[i - 1]);
    const rows = changes([r.before.at(-1), ...r.during, ...r.after]);
    const expected = r.seconds / rowSeconds;
    check(`${done} audio: the position went on in step (rows counted against the pace before)`,
      steppedBack < 0 && Math.abs(rows - expected) <= 3 && (how !== 'suspend' || changes(r.during) >= 1.5 / rowSeconds - 2),
      `${rows} rows in ${r.seconds.toFixed(2)} s, ${expected.toFixed(1)} expected; while suspended ${changes(r.during)}` +
      (steppedBack < 0 ? '' : `; stepped back from ${show(all[steppedBack - 1])} to ${show(all[steppedBack])}`));
    if (how === 'suspend') check('suspended audio: the silent timing took over meanwhile', r.lostMeanwhile);
    check(`${done} audio: heard from a running context again within 2 s`, r.backIn !== null && r.backIn <= 2000,
      `${r.backIn === null ? 'not back' : `${Math.round(r.backIn)} ms`}`);
    const added = (await page.evaluate(() => zorbalux.consoleText())).split('\n').slice(linesBefore - 1).join('\n');
    check(`${done} audio: one line for the loss and one for the return`,
      (added.match(/Sound device lost \(the browser [a-z]+ the audio\); playing on the silent device while it is reopened\./g) ?? []).length === 1 &&
      (added.match(/Sound device reopened; the music plays on it again\./g) ?? []).length === 1, JSON.stringify(added));
  }

  // Pause, the button: no frame drawn, the audio context suspended, the
  // position heard standing; the button again, and all go on.
  const linesBeforePause = (await page.evaluate(() => zorbalux.consoleText())).split('\n').length;
  await page.click('#pause');
  await new Promise((r) => setTimeout(r, 300));   // a pass under way ends
  const held = await page.evaluate(() => ({ frames: zorbalux.frames, heard: zorbalux.music.heard(), state: zorbalux.music.context.state }));
  await new Promise((r) => setTimeout(r, 1000));
  const stillHeld = await page.evaluate(() => ({ frames: zorbalux.frames, heard: zorbalux.music.heard(), label: document.getElementById('pause').textContent }));
  check('Pause holds picture and sound still', held.state === 'suspended' && stillHeld.frames === held.frames &&
    stillHeld.heard === held.heard && stillHeld.label === 'Go on', JSON.stringify({ held, stillHeld }));
  await page.focus('#screen');          // the button gives the keys back to the show
  await page.keyboard.press('Pause');   // the key lets it go on too
  await page.waitForFunction((n) => zorbalux.frames > n + 5, { timeout: 10000 }, held.frames).catch(() => {});
  const going = await page.evaluate(() => ({ frames: zorbalux.frames, state: zorbalux.music.context.state }));
  check('the Pause key lets it go on', going.frames > held.frames + 5 && going.state === 'running', JSON.stringify(going));
  const pauseLines = (await page.evaluate(() => zorbalux.consoleText())).split('\n').slice(linesBeforePause - 1).join('\n');
  check('Pause is not taken for a lost sound device', !/Sound device (lost|reopened)/.test(pauseLines), JSON.stringify(pauseLines));

  // Names for the controls and the picture.
  const tree = await page.accessibility.snapshot({ interestingOnly: false });
  const named = [];
  const walk = (n) => { if (n.name && ['button', 'img', 'image', 'toolbar'].includes(n.role)) named.push(`${n.role}:${n.name}`); (n.children ?? []).forEach(walk); };
  walk(tree);
  check('the controls and the picture have accessible names',
    ['Full screen', 'Screenshot', "zorbalux, the show's picture"].every((n) => named.some((x) => x.endsWith(`:${n}`))), named.join(', '));

  // The keyboard: F2 reaches the controls, Tab moves on, Escape goes back to
  // the picture without ending the show.
  const focused = () => page.evaluate(() => document.activeElement?.id ?? '');
  await page.keyboard.press('F2');
  const firstFocus = await focused();
  await page.keyboard.press('Tab');
  const secondFocus = await focused();
  await page.keyboard.press('Escape');
  const framesBack = await page.evaluate(() => zorbalux.frames);
  await new Promise((r) => setTimeout(r, 700));
  const back = await page.evaluate(() => ({ id: document.activeElement?.id, status: zorbalux.status, frames: zorbalux.frames }));
  check('F2 gives the focus to the controls, Tab moves on', firstFocus === 'fullscreen' && secondFocus === 'shot', `${firstFocus}, ${secondFocus}`);
  check('Escape among the controls gives the focus back and the show goes on',
    back.id === 'screen' && back.status === null && back.frames > framesBack, JSON.stringify(back));

  // End show by keyboard: the closing scene (more frames), then the farewell and status 0.
  const framesAtEscape = await page.evaluate(() => zorbalux.frames);
  await page.keyboard.press('F2');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  const endButton = await focused();
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => zorbalux.status !== null, { timeout: 30000 }).catch(() => {});
  const end = await page.evaluate(() => ({
    status: zorbalux.status, frames: zorbalux.frames, text: document.getElementById('console').textContent,
    consoleShown: !document.getElementById('console').hidden,
  }));
  check('the End show button is reached by keyboard', endButton === 'escape', endButton);
  check('End show plays the closing scene', end.frames > framesAtEscape + 5, `${end.frames - framesAtEscape} frames`);
  check('the farewell line is on the page and the status is 0',
    end.status === 0 && end.consoleShown && end.text.includes('.See ya at Vellmar 99!'), JSON.stringify(end.text.slice(-60)));
  check('no console errors', errors.length === 0, errors.join('; '));

  // Missing and broken files: all named in one line, and no show.
  const leaf = (re) => readdirSync(join(web, 'site')).find((f) => re.test(f));
  const missing = leaf(/^zorbalux\.[0-9a-f]+\.rpk$/);
  const notWasm = leaf(/^zorbalux\.[0-9a-f]+\.wasm$/);
  const brokenWorklet = leaf(/^music_worklet\.[0-9a-f]+\.js$/);
  const damaged = await serve(join(web, 'site'), (path) => {
    if (path === `/${missing}`) return { status: 404 };
    if (path === `/${notWasm}`) return { body: Buffer.from('not a program') };
    if (path === `/${brokenWorklet}`) return { body: Buffer.from('this is not ( a script') };
    return null;
  });
  const bad = await browser.newPage();
  await bad.goto(damaged.url, { waitUntil: 'load' });
  await bad.waitForFunction(() => zorbalux.loadError, { timeout: 30000 }).catch(() => {});
  await new Promise((r) => setTimeout(r, 500));
  const told = await bad.evaluate(() => ({
    text: document.getElementById('console').textContent, started: !document.getElementById('start').hidden,
    frames: zorbalux.frames,
  }));
  const lines = told.text.split('\n').filter((l) => l.includes(missing) || l.includes(notWasm) || l.includes(brokenWorklet));
  check('one line names every missing or broken file',
    lines.length === 1 && lines[0].includes(`${missing} (HTTP 404)`) && lines[0].includes(`${notWasm} (not WebAssembly)`) &&
    lines[0].includes(`${brokenWorklet} (does not load)`), JSON.stringify(told.text));
  check('with files missing the show does not start', !told.started && told.frames === 0 && !told.text.includes('Sound Init'),
    JSON.stringify(told));
  await damaged.close();

  // Without the page's own script, the page still names it.
  const script = leaf(/^page\.[0-9a-f]+\.js$/);
  const scriptless = await serve(join(web, 'site'), (path) => (path === `/${script}` ? { status: 404 } : null));
  const bare = await browser.newPage();
  await bare.goto(scriptless.url, { waitUntil: 'load' });
  const bareText = await bare.waitForFunction(() => document.getElementById('console').textContent, { timeout: 10000 })
    .then((h) => h.jsonValue(), () => '');
  check('a missing page script is named too', bareText === `zorbalux: cannot start; missing or broken: ${script}`,
    JSON.stringify(bareText));
  await scriptless.close();
} finally {
  await browser.close();
  await server.close();
}
finish();
