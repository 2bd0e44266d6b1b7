import importPlugin from 'eslint-plugin-import';
import reactHooks from 'eslint-plugin-react-hooks';

// Exports that no module imports, a pass of its own: the rule compares each
// file's exports with the imports it reads from the other files as written,
// so it must not see the hook names that eslint.config.js rewrites for the
// hooks rules. The entry point and the tests import without being imported;
// the tests count as importers. (The rule still needs .eslintrc.json to list
// the files.)
export default [
  { ignores: ['dist/**'] },
  {
    files: ['src/**/*.{js,jsx}'],
    ignores: ['**/*.test.{js,jsx}', 'src/test/**', 'src/main.jsx'],
    languageOptions: {
      ecmaVersion: 'latest',
      sourceType: 'module',
      parserOptions: { ecmaFeatures: { jsx: true } },
    },
    linterOptions: { reportUnusedDisableDirectives: 'off' },
    // The hooks plugin only so that its disable comments name known rules.
    plugins: { import: importPlugin, 'react-hooks': reactHooks },
    settings: { 'import/extensions': ['.js', '.jsx'], 'import/resolver': { node: { extensions: ['.js', '.jsx'] } } },
    rules: { 'import/no-unused-modules': ['error', { unusedExports: true, src: ['src/**/*.{js,jsx}'] }] },
  },
];
