import { readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import importPlugin from 'eslint-plugin-import';
import reactHooks from 'eslint-plugin-react-hooks';

const here = dirname(fileURLToPath(import.meta.url));
const features = readdirSync(join(here, 'src/features'), { withFileTypes: true })
  .filter((entry) => entry.isDirectory())
  .map((entry) => entry.name);

// The page names its hooks in snake case (`use_language`, `use_icons_state`),
// and the hooks rules know a hook only as `use` and a capital. The rules see
// each `use_x` as `useX_`: as long, so every line and column stays, and their
// messages give the names back. A `use_x` right after a slash is a file in
// an import's path and stays, so the import rules still find the file.
const SNAKE_HOOK = /(?<!\/)\buse_([a-z0-9])/g;
const SHOWN_AS_CAMEL = /\buse([A-Z0-9])_/g;
const snake_case_hooks = {
  meta: { name: 'snake-case-hooks' },
  preprocess: (text) => [text.replace(SNAKE_HOOK, (_, first) => `use${first.toUpperCase()}_`)],
  postprocess: ([messages]) =>
    messages.map((message) => ({
      ...message,
      message: message.message.replace(SHOWN_AS_CAMEL, (_, first) => `use_${first.toLowerCase()}`),
    })),
  supportsAutofix: false,
};

// Core no-unused-vars does not see a component used as a JSX element: this
// marks the element's name (or the object of `<a.B>`) as used.
const jsx_names = {
  meta: { name: 'jsx-names' },
  rules: {
    'uses-vars': {
      meta: { type: 'problem', schema: [] },
      create: (context) => ({
        JSXOpeningElement(node) {
          const member = node.name.type === 'JSXMemberExpression';
          let name = node.name;
          while (name.type === 'JSXMemberExpression') name = name.object;
          // A lower-case name alone is an HTML element, not a variable.
          if (name.type === 'JSXIdentifier' && (member || /^[A-Z]/.test(name.name))) context.sourceCode.markVariableAsUsed(name.name, node);
        },
      }),
    },
  },
};

// Imports flow app → features → shared / lib / shell, never from one feature
// into another; lib is plain functions and reaches nothing else.
const layers = [
  ...features.map((feature) => ({
    target: `./src/features/${feature}`,
    from: './src/features',
    except: [`./${feature}`],
    message: 'A feature imports no other feature: go through App or a shared store.',
  })),
  { target: ['./src/features', './src/shared', './src/lib', './src/shell'], from: './src/app', message: 'Only the page itself imports the app.' },
  { target: ['./src/shared', './src/lib', './src/shell'], from: './src/features', message: 'Features sit above shared, lib and shell.' },
  { target: ['./src/lib', './src/shell'], from: './src/shared', message: 'Shared code sits above lib and shell.' },
  { target: './src/lib', from: './src/shell', message: 'lib is plain functions.' },
  { target: './src/shell', from: './src/lib', message: 'The shell bridge stands on its own.' },
  { target: ['./src/app', './src/features', './src/shared', './src/lib', './src/shell'], from: './src/test', message: 'The fake shell is for tests.' },
];

export default [
  { ignores: ['dist/**'] },
  {
    files: ['**/*.{js,jsx,mjs}'],
    processor: snake_case_hooks,
    languageOptions: {
      ecmaVersion: 'latest',
      sourceType: 'module',
      parserOptions: { ecmaFeatures: { jsx: true } },
    },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
  },
  // The rules of hooks and exhaustive-deps (which knows useEffectEvent).
  ...reactHooks.configs.recommended.map((config) => ({ ...config, files: ['**/*.{js,jsx,mjs}'] })),
  {
    files: ['src/**/*.{js,jsx}'],
    ignores: ['**/*.test.{js,jsx}', 'src/test/**', 'src/main.jsx'],
    plugins: { import: importPlugin },
    settings: { 'import/resolver': { node: { extensions: ['.js', '.jsx'] } } },
    rules: { 'import/no-restricted-paths': ['error', { basePath: here, zones: layers }] },
  },
  // Dead code: an unused variable anywhere (the exports no module imports are
  // eslint.exports.config.js's).
  {
    files: ['**/*.{js,jsx,mjs}'],
    plugins: { 'jsx-names': jsx_names },
    rules: { 'jsx-names/uses-vars': 'error', 'no-unused-vars': ['error', { caughtErrors: 'none' }] },
  },
  {
    files: ['src/lib/**/*.js'],
    ignores: ['**/*.test.js'],
    rules: { 'no-restricted-imports': ['error', { patterns: [{ regex: '^react', message: 'lib is plain functions, without React.' }] }] },
  },
];
