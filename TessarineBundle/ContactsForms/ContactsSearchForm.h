#pragma once

#include <initializer_list>

class Matrix;
class Object;
class TextField;

// What every search form of the module does as it wakes: its radio buttons start at "any" (the
// cell tagged 0), and Return in each of its fields sends "fetch:" to the form's controller.
void prepareContactsSearchForm(Object& controller, Matrix* radioMatrix, std::initializer_list<TextField*> fields);
