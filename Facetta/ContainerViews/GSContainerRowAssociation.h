#pragma once

#include "Appterra/Desktop/Associations/FBAssociation.h"

class FBFormatter;
class FBContainerRow;

// Binds one container row ("value": a display group and the key of the line's value). The first
// row of a container view to connect gives the view its GSContainerViewAssociation over the
// row's display group; every row then enters itself there under its identifier. Breaking a row
// takes it out of its view association, and the view association breaks with its last row.
class GSContainerRowAssociation : public FBAssociation {
    OBJECT_CLASS(GSContainerRowAssociation)
public:
    using FBAssociation::FBAssociation;

    const Array& aspects() const override;
    void establishConnection() override;
    void breakConnection() override;
    // The view association redisplays the items; a row has nothing of its own to show.
    void subjectChanged() override {}

    FBContainerRow* containerRow() const;
    // The formatter of every container title, made on first use and kept for the process.
    static FBFormatter& sharedFormatter();
};
