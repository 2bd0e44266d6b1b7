import CutText from './CutText.jsx';

// The name of a sidebar entry without a tooltip of its own. Cut to fit (the
// narrow window's sidebar, a long translation), it shows its whole text as
// its tooltip.
export default function SidebarEntryName({ text }) {
  return <CutText className="sidebar-entry-name" text={text} />;
}
