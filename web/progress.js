// The progress bar and its Cancel button, for the one job at a time that shows them.

const progressBar = document.getElementById("progress");
const cancelButton = document.getElementById("cancel");
let onCancel = null;  // what Cancel does for the job shown

export function startProgress(max, cancel) {
  progressBar.max = Math.max(max, 1);
  progressBar.value = 0;
  progressBar.hidden = false;
  cancelButton.hidden = false;
  onCancel = cancel;
}

export function setProgress(done) {
  progressBar.value = done;
}

export function endProgress() {
  progressBar.hidden = true;
  cancelButton.hidden = true;
  onCancel = null;
}

cancelButton.addEventListener("click", () => {
  if (onCancel) onCancel();
});
