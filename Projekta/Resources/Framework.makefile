# GNUmakefile of the framework <KEY:projectName>, written from its project file: edit
# GNUmakefile.preamble and GNUmakefile.postamble instead, this file is written anew.
GNUSTEP_MAKEFILES := $(shell gnustep-config --variable=GNUSTEP_MAKEFILES)
include $(GNUSTEP_MAKEFILES)/common.make

FRAMEWORK_NAME = <KEY:projectName>
<KEY:projectName>_OBJC_FILES = <KEY:objcfiles>
<KEY:projectName>_C_FILES = <KEY:cfiles>
<KEY:projectName>_HEADER_FILES = <KEY:hfiles>
<KEY:projectName>_RESOURCE_FILES = <KEY:resourcesfiles>
<KEY:projectName>_LOCALIZED_RESOURCE_FILES = <KEY:localizedresourcesfiles>
<KEY:projectName>_LANGUAGES = <KEY:languages>
# A framework installs its headers with it.
<KEY:projectName>_LIBRARIES_DEPEND_UPON = <KEY:libraries>
ADDITIONAL_OBJCFLAGS += <KEY:compilerFlags>
ADDITIONAL_LDFLAGS += <KEY:linkerFlags>

-include GNUmakefile.preamble
include $(GNUSTEP_MAKEFILES)/framework.make
-include GNUmakefile.postamble
