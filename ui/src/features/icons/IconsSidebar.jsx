import { translate } from '../../shared/language.js';

// Placeholder until the icon sets' sidebar lands.
export default function IconsSidebar({ app }) {
  return (
    <div className="sidebar-placeholder">
      <h2 className="sidebar-heading">{translate(app.language, '图标库')}</h2>
    </div>
  );
}
