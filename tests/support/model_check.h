#pragma once

class QAbstractItemModel;

namespace fvm::test {

// Attaches Qt's QAbstractItemModelTester to the model, once: from then on
// every change the model signals is checked against the rules of Qt's model
// classes (consistent row counts, parents, data and header roles), and a
// breach fails the running test. The tester lives as long as the model.
// Returns the model.
QAbstractItemModel* check_model(QAbstractItemModel* model);

}  // namespace fvm::test
