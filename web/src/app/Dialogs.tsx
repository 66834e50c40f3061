// The sign-in and new-marker dialogs.
import { useEffect, useId, useRef, type FormEvent, type ReactNode } from "react";
import { Flag, ShieldCheck, X } from "lucide-react";
import { MARKER_TYPES, markerNote, visibilityChoices } from "../lib/markerForm";
import type { User } from "../lib/types";
import { useFocusReturn } from "./useFocusReturn";

interface ModalProps {
  icon: ReactNode;
  eyebrow: string;
  title: string;
  onClose: () => void;
  children: ReactNode;
}

/**
 * A modal dialog labelled by its title. The browser's own modal dialog keeps the page behind it
 * inert and the focus inside; Escape and a press on the backdrop outside it close it, and the
 * focus goes back where it was.
 */
function Modal({ icon, eyebrow, title, onClose, children }: ModalProps) {
  const titleId = useId();
  const dialog = useRef<HTMLDialogElement>(null);
  useEffect(() => {
    const element = dialog.current;
    if (element !== null && !element.open) {
      element.showModal();
      // Opening moves the focus to the first control; the form names the field that wants it.
      element.querySelector<HTMLElement>("[data-autofocus]")?.focus();
    }
    return () => element?.close();
  }, []);
  // After the close above, so that the page behind is no longer inert.
  useFocusReturn();
  return (
    <dialog
      ref={dialog}
      className="dialog"
      aria-labelledby={titleId}
      onCancel={(event) => {
        event.preventDefault();
        onClose();
      }}
      // The dialog's box is filled by its content, so only the backdrop is the dialog itself.
      onMouseDown={(event) => event.target === event.currentTarget && onClose()}
    >
      <div className="dialog-content">
        <button type="button" className="icon-button dialog-close" aria-label="Close dialog" onClick={onClose}>
          <X size={16} aria-hidden="true" />
        </button>
        <div className="dialog-icon" aria-hidden="true">
          {icon}
        </div>
        <p className="eyebrow">{eyebrow}</p>
        <h2 id={titleId}>{title}</h2>
        {children}
      </div>
    </dialog>
  );
}

function FormFooter({ busy, formError, label }: { busy: boolean; formError: string; label: string }) {
  return (
    <>
      {formError !== "" && (
        <p className="form-error" role="alert">
          {formError}
        </p>
      )}
      <button type="submit" className="button primary wide" disabled={busy}>
        {busy ? (
          <>
            <span className="spinner" aria-hidden="true" />
            Please wait…
          </>
        ) : (
          label
        )}
      </button>
    </>
  );
}

export type SignInMode = "team" | "admin";

export type SignInValues = { mode: "team"; code: string; remember: boolean } | { mode: "admin"; username: string; password: string };

interface SignInDialogProps {
  mode: SignInMode;
  onMode: (mode: SignInMode) => void;
  busy: boolean;
  formError: string;
  onSubmit: (values: SignInValues) => void;
  onClose: () => void;
}

export function SignInDialog(props: SignInDialogProps) {
  const team = props.mode === "team";
  const submit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    const form = new FormData(event.currentTarget);
    props.onSubmit(
      team
        ? { mode: "team", code: String(form.get("code") ?? ""), remember: form.get("remember") !== null }
        : { mode: "admin", username: String(form.get("username") ?? ""), password: String(form.get("password") ?? "") },
    );
  };
  return (
    <Modal icon={<ShieldCheck size={22} />} eyebrow="YOUR PLACE IN THE WORLD" title="Welcome back, survivor." onClose={props.onClose}>
      <p className="muted">
        {team
          ? "Enter the code your server owner shared with you to see your team’s live positions."
          : "Sign in with your map administrator account."}
      </p>
      <div className="mode-switch">
        <button type="button" aria-pressed={team} onClick={() => props.onMode("team")}>
          Team access
        </button>
        <button type="button" aria-pressed={!team} onClick={() => props.onMode("admin")}>
          Admin sign in
        </button>
      </div>
      <form onSubmit={submit} key={props.mode}>
        {team ? (
          <>
            <label className="field">
              Team access code
              <input name="code" type="password" autoComplete="current-password" required autoFocus data-autofocus maxLength={72} />
            </label>
            <label className="check">
              <input name="remember" type="checkbox" defaultChecked />
              Remember this device for 30 days
            </label>
          </>
        ) : (
          <>
            <label className="field">
              Username
              <input name="username" autoComplete="username" required autoFocus data-autofocus maxLength={80} />
            </label>
            <label className="field">
              Password
              <input name="password" type="password" autoComplete="current-password" required maxLength={72} />
            </label>
          </>
        )}
        <FormFooter busy={props.busy} formError={props.formError} label={team ? "Open team map" : "Sign in as administrator"} />
      </form>
      <p className="note">
        {team
          ? "One shared team account. Team markers can be viewed and edited by everyone using this code."
          : "Administrator access is separate from your team code."}
      </p>
    </Modal>
  );
}

export interface MarkerValues {
  title: string;
  description: string;
  x: number;
  y: number;
  type: string;
  visibility: string;
}

interface MarkerDialogProps {
  user: User;
  floor: number;
  position: { x: number; y: number };
  busy: boolean;
  formError: string;
  onSubmit: (values: MarkerValues) => void;
  onClose: () => void;
}

export function MarkerDialog(props: MarkerDialogProps) {
  const submit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    const form = new FormData(event.currentTarget);
    props.onSubmit({
      title: String(form.get("title") ?? ""),
      description: String(form.get("description") ?? ""),
      x: Number(form.get("x")),
      y: Number(form.get("y")),
      type: String(form.get("type") ?? ""),
      visibility: String(form.get("visibility") ?? ""),
    });
  };
  return (
    <Modal icon={<Flag size={22} />} eyebrow="LEAVE SOME INTELLIGENCE" title="Mark the map." onClose={props.onClose}>
      <p className="muted">Place a marker at the centre of your current map view.</p>
      <form onSubmit={submit}>
        <label className="field">
          Title
          <input name="title" required maxLength={100} autoFocus data-autofocus />
        </label>
        <label className="field">
          Notes
          <textarea name="description" rows={2} maxLength={1000} />
        </label>
        <div className="field-row">
          <label className="field">
            X
            <input name="x" type="number" step="any" required defaultValue={Math.round(props.position.x)} />
          </label>
          <label className="field">
            Y
            <input name="y" type="number" step="any" required defaultValue={Math.round(props.position.y)} />
          </label>
        </div>
        <div className="field-row">
          <label className="field">
            Type
            <select name="type">
              {MARKER_TYPES.map((type) => (
                <option key={type}>{type}</option>
              ))}
            </select>
          </label>
          <label className="field">
            Visibility
            <select name="visibility">
              {visibilityChoices(props.user).map((choice) => (
                <option key={choice.value} value={choice.value}>
                  {choice.label}
                </option>
              ))}
            </select>
          </label>
        </div>
        <FormFooter busy={props.busy} formError={props.formError} label="Create marker" />
      </form>
      <p className="note">{markerNote(props.user, props.floor)}</p>
    </Modal>
  );
}
