// The business plug-in holds no module's classes yet; its custom-logic and form-controller classes
// register themselves from the files beside this one as the modules arrive. This file gives the
// module its first translation unit.
