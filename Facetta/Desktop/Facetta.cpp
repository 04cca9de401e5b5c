/*
 * Defines the framework's class and registers its bundle for the resource search.
 */
#include "Facetta/Desktop/Facetta.h"

#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(Facetta, Object, );

void Facetta::initialize_Facetta() { registerResourcesBundleForKey(*"Facetta"_s); }
