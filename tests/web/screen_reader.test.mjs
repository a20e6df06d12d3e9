// The page as a screen reader meets it: the accessibility tree at each step of a lesson, and axe.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { after, before, describe, it } from 'node:test';

import { ProgramPage, startBrowser } from './browser_session.mjs';

const siteDir = process.env.VELLUMAR_SITE_DIR;
if (!siteDir) throw new Error('set VELLUMAR_SITE_DIR');

const require = createRequire(import.meta.url);
const axeSource = await readFile(require.resolve('axe-core/axe.min.js'), 'utf8');

const SEED = 1;

let session;
before(async () => {
  session = await startBrowser(siteDir);
});
after(async () => {
  await session?.close();
});

async function tree(page) {
  return page.page.locator('body').ariaSnapshot();
}

async function axeViolations(page) {
  await page.page.addScriptTag({ content: axeSource });
  return page.page.evaluate(async () => {
    const result = await axe.run(document, {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice'] },
    });
    return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
}

describe('a blind student can follow a lesson', () => {
  it('finds every text of each step in the accessibility tree, and axe finds nothing wrong', async () => {
    const page = await ProgramPage.open(session, SEED);
    try {
      // Each step: the keys, then texts that the tree must hold (written or as read aloud).
      const steps = [
        ['the about box', null, ['dialog "Quillmere"', 'Special Edition', 'heading "Quillmere"']],
        ['help', ['Enter', 'F1'], ['dialog "Информация"', 'Vellumar рисует графики',
          'Для выхода из Справки нажмите эскейп']],
        ['a function not recognised', ['Escape', 'F2', 'q', 'Enter'],
          ['alertdialog "Ошибка"', 'Не могу распознать функцию!',
            'alert: Ошибка. Не могу распознать функцию! ок']],
        ['a good function typed', ['Enter', 'F2', ...'2sin(3x+1)'], ['dialog "Тригонометрическая функция"',
          'закрывающая скобка']],
        ['the graph', ['Enter'], ['Экран программы, графики: два синус от три икс плюс один']],
        ['the analysis', ['F4'], ['dialog "Анализ тригонометрической функции"',
          'heading "Анализ тригонометрической функции"', 'Наименьшее значение: минус два',
          'Производная функции: шесть косинус от три икс плюс один', 'Начальная фаза в радианах: один']],
        // The demo never waits for a key: its first graph is awaited instead.
        ['the demo', ['Escape', '!F5'], ['img "Экран программы, графики: два синус от три икс плюс один; ',
          'status: Нарисован график ']],
        ['the cleared screen', ['Space', 'F3'], ['status: Экран очищен', 'img "Экран программы"\n']],
      ];
      for (const [step, keys, texts] of steps) {
        for (const key of keys ?? []) {
          if (key.length === 1) {
            await page.type(key);
          } else if (key.startsWith('!')) {
            await page.page.keyboard.press(key.slice(1));
            await page.page.waitForFunction(() => VellumarHost.state.announcements.some(
              (a) => a.title.startsWith('Нарисован график') && a.lines.length > 1), null, { timeout: 20000 });
          } else {
            await page.press(key);
          }
        }
        const snapshot = await tree(page);
        for (const text of texts) {
          assert.ok(snapshot.includes(text), `${step}: the tree lacks ${JSON.stringify(text)}:\n${snapshot}`);
        }
        if (step === 'the demo') {
          const told = (await page.state()).announcements;
          assert.ok(told.some((a) => a.kind === 'status' && a.title === 'Для выхода из Демо нажмите любую клавишу'));
        }
        if (step === 'the analysis') {
          const items = snapshot.split('\n').filter((line) => /^\s*- '?listitem/.test(line));
          assert.equal(items.length, 14, `the analysis lists its fourteen lines:\n${snapshot}`);
        }
        assert.deepEqual(await axeViolations(page), [], `${step}: axe`);
      }
      const closed = await tree(page);
      assert.ok(!closed.includes('dialog "Анализ'), `a closed window leaves the tree:\n${closed}`);
      // The landmarks and the level-one heading a reader jumps by.
      assert.match(closed, /- main:/);
      assert.match(closed, /- '?heading "Vellumar[^"]*" \[level=1\]/);
      assert.deepEqual(page.errors, []);
    } finally {
      await page.close();
    }
  });

  it('shows a focus ring round the canvas when it is reached by the keyboard, off the picture', async () => {
    const page = await ProgramPage.open(session, SEED);
    try {
      const before = await page.screen();
      await page.page.evaluate(() => document.activeElement?.blur());
      // Tab until the canvas has the focus, as a keyboard user reaches it.
      for (let i = 0; i < 20; ++i) {
        await page.page.keyboard.press('Tab');
        if (await page.page.evaluate(() => document.activeElement?.id === 'screen')) break;
      }
      const ring = await page.page.evaluate(() => {
        const canvas = document.getElementById('screen');
        const style = getComputedStyle(canvas);
        return { focused: document.activeElement === canvas, width: style.outlineWidth, style: style.outlineStyle,
          offset: style.outlineOffset };
      });
      assert.equal(ring.focused, true);
      assert.equal(ring.style, 'solid');
      assert.ok(parseFloat(ring.width) >= 2, `outline ${ring.width}`);
      assert.ok(parseFloat(ring.offset) >= 0, 'the ring stays off the picture');
      assert.deepEqual(await page.screen(), before, 'the program\'s screen is untouched');
    } finally {
      await page.close();
    }
  });
});
