import { useRef, useState } from 'react';
import { ChevronRightGlyph, FolderGlyph, OpenFolderGlyph, PencilGlyph, PlusGlyph, TrashGlyph } from '../../shared/glyphs.jsx';
import { shell_present } from '../../shared/invoke_native.js';
import { translate, use_language } from '../../shared/language.js';
import Modal from '../../shared/Modal.jsx';

const PROJECT_NAME_MAX = 60;

// A name field's state and its submit: the trimmed name handed to `action`,
// busy meanwhile, a failure kept as the message.
function use_name_form(initial, action) {
  const [name, set_name] = useState(initial);
  const [busy, set_busy] = useState(false);
  const [message, set_message] = useState('');
  const trimmed = name.trim();
  const submit = async (event) => {
    event.preventDefault();
    if (busy || trimmed === '') return;
    set_busy(true);
    set_message('');
    try {
      await action(trimmed);
    } catch (error) {
      set_message(String(error));
      set_busy(false);
    }
  };
  return { name, set_name, busy, message, trimmed, submit };
}

function RenameProjectDialog({ project, rename, close }) {
  const { name, set_name, busy, message, trimmed, submit: save } = use_name_form(project.name, (value) => rename(project.id, value));

  return (
    <Modal title="重命名项目" close={() => busy || close()}>
      <form className="modal-form" onSubmit={save}>
        <input
          className="text-field"
          aria-label="项目新名称"
          placeholder="输入新名称"
          maxLength={PROJECT_NAME_MAX}
          value={name}
          data-autofocus
          onChange={(event) => set_name(event.target.value)}
        />
        {message && (
          <p className="form-error" role="alert">
            {message}
          </p>
        )}
        <div className="modal-actions">
          <button type="button" className="secondary-button" disabled={busy} onClick={close}>
            取消
          </button>
          <button type="submit" className="primary-button" disabled={busy || trimmed === ''}>
            保存
          </button>
        </div>
      </form>
    </Modal>
  );
}

function CreateProjectForm({ language, create, closed }) {
  const { name, set_name, busy, message, trimmed, submit } = use_name_form('', create);

  const on_key = (event) => {
    if (event.key !== 'Escape' || busy || event.nativeEvent.isComposing) return;
    event.preventDefault();
    closed();
  };

  const label = translate(language, '新项目名称');
  return (
    <form className="project-create" onSubmit={submit} onKeyDown={on_key}>
      <input
        className="text-field"
        aria-label={label}
        placeholder={label}
        maxLength={PROJECT_NAME_MAX}
        value={name}
        autoFocus
        onChange={(event) => set_name(event.target.value)}
      />
      <button type="submit" className="primary-button" disabled={busy || trimmed === ''}>
        {translate(language, '创建')}
      </button>
      <button type="button" className="secondary-button" disabled={busy} onClick={closed}>
        {translate(language, '取消')}
      </button>
      {message && (
        <p className="form-error" role="alert">
          {message}
        </p>
      )}
    </form>
  );
}

// The projects workspace's list: create, open, rename and delete projects.
export default function ProjectList({ projects, tabs, select, create, rename, requestDelete }) {
  const [language] = use_language();
  const [creating, set_creating] = useState(false);
  const [renaming, set_renaming] = useState(null);
  const new_button = useRef(null);

  // The form unmounts, so its field and message start empty next time.
  const close_form = () => {
    set_creating(false);
    requestAnimationFrame(() => new_button.current?.focus());
  };

  return (
    <main className="projects-main">
      <h1 className="workspace-heading">{translate(language, '我的收藏')}</h1>
      {tabs}
      <div className="projects-subheading">
        <h2>
          {translate(language, '项目')}
          <span className="projects-count">{projects.length}</span>
        </h2>
        <button
          ref={new_button}
          type="button"
          className="primary-button"
          data-focus-home
          disabled={!shell_present || creating}
          onClick={() => set_creating(true)}
        >
          <PlusGlyph size={15} />
          {translate(language, '新建项目')}
        </button>
      </div>
      {creating && <CreateProjectForm language={language} create={create} closed={close_form} />}
      {projects.length === 0 ? (
        <div className="empty-state">
          <OpenFolderGlyph size={30} />
          <h2>{translate(language, '还没有项目')}</h2>
          <p>{translate(language, '把同一个设计用到的图标和插画放在一起。')}</p>
        </div>
      ) : (
        <ul className="project-rows" data-focus-list="projects">
          {projects.map((project) => (
            <li key={project.id} className="project-row" data-focus-key={project.id}>
              <button type="button" className="project-open" data-project-id={project.id} onClick={() => select(project.id)}>
                <FolderGlyph size={18} />
                <span className="project-name">{project.name}</span>
                <ChevronRightGlyph size={16} />
              </button>
              <button
                type="button"
                className="icon-button"
                aria-label={`重命名项目 ${project.name}`}
                title="重命名项目"
                onClick={() => set_renaming(project)}
              >
                <PencilGlyph size={16} />
              </button>
              <button
                type="button"
                className="icon-button danger"
                aria-label={`删除项目 ${project.name}`}
                title="删除项目"
                onClick={() => requestDelete(project)}
              >
                <TrashGlyph size={16} />
              </button>
            </li>
          ))}
        </ul>
      )}
      {renaming && (
        <RenameProjectDialog
          project={renaming}
          rename={async (id, name) => {
            await rename(id, name);
            set_renaming(null);
          }}
          close={() => set_renaming(null)}
        />
      )}
    </main>
  );
}
