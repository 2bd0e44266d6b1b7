import './preview_backgrounds.css';

const BACKGROUNDS = [
  { value: 'light', label: '浅色底板', title: '浅色底板' },
  { value: 'dark', label: '深色底板', title: '深色底板' },
  { value: 'checker', label: '透明棋盘格底板', title: '透明棋盘格' },
];

// The three round buttons that choose a preview's background.
export default function PreviewBackgrounds({ label, value, choose }) {
  return (
    <div className="preview-backgrounds" role="group" aria-label={label}>
      {BACKGROUNDS.map((bg) => (
        <button
          key={bg.value}
          type="button"
          className={`bg-dot bg-dot--${bg.value}`}
          aria-label={bg.label}
          title={bg.title}
          aria-pressed={value === bg.value}
          onClick={() => choose(bg.value)}
        />
      ))}
    </div>
  );
}
