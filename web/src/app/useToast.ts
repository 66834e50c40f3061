// The short message of the shell, gone 3.5 seconds after it was set.
import { useCallback, useEffect, useRef, useState } from "react";

export function useToast(): [string, (message: string) => void] {
  const [toast, setToast] = useState("");
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const show = useCallback((message: string) => {
    clearTimeout(timer.current);
    setToast(message);
    timer.current = setTimeout(() => setToast(""), 3500);
  }, []);
  useEffect(() => () => clearTimeout(timer.current), []);
  return [toast, show];
}
