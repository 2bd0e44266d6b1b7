import { translate } from '../../shared/language.js';

// Placeholder until the illustrations view lands.
export default function IllustrationsView({ app }) {
  return (
    <main className="illustrations-main">
      <h1 className="workspace-heading">{translate(app.language, '插画库')}</h1>
    </main>
  );
}
