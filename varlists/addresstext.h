// Address texts: decimal, counting from 1, as hosts write element addresses.
#ifndef SNPX_VARLISTS_ADDRESSTEXT_H
#define SNPX_VARLISTS_ADDRESSTEXT_H

#include <QtCore/QString>

// The index counting from 0, or -1 when the text is not a positive decimal number.
int addressIndex(const QString &text);

#endif
