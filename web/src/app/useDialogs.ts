// The shell's two dialogs: which one is open, the sign-in mode, and the state of the open form.
import { useCallback, useState } from "react";
import type { SignInMode } from "./Dialogs";
import { errorMessage } from "./useWorld";

export type DialogKind = "login" | "marker";

export interface DialogState {
  open: DialogKind | null;
  signInMode: SignInMode;
  busy: boolean;
  formError: string;
  /** Opens a dialog with a clean form. */
  show: (kind: DialogKind) => void;
  close: () => void;
  chooseSignInMode: (mode: SignInMode) => void;
  /** Runs a submission: busy meanwhile, the dialog closed on success, the failure in the form. */
  submit: (work: () => Promise<void>) => Promise<void>;
}

export function useDialogs(): DialogState {
  const [open, setOpen] = useState<DialogKind | null>(null);
  const [signInMode, setSignInMode] = useState<SignInMode>("team");
  const [busy, setBusy] = useState(false);
  const [formError, setFormError] = useState("");
  const show = useCallback((kind: DialogKind) => {
    setFormError("");
    setOpen(kind);
  }, []);
  const close = useCallback(() => setOpen(null), []);
  const chooseSignInMode = useCallback((mode: SignInMode) => {
    setSignInMode(mode);
    setFormError("");
  }, []);
  const submit = useCallback(async (work: () => Promise<void>) => {
    setBusy(true);
    setFormError("");
    try {
      await work();
      setOpen(null);
    } catch (failure) {
      setFormError(errorMessage(failure));
    } finally {
      setBusy(false);
    }
  }, []);
  return { open, signInMode, busy, formError, show, close, chooseSignInMode, submit };
}
