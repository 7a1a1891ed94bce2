/*
 * Gives a model its tester at most once, remembered in a dynamic property on the model itself;
 * null is passed straight through.
 */
#include "support/model_check.h"

#include <QAbstractItemModelTester>

namespace fvm::test {

QAbstractItemModel* check_model(QAbstractItemModel* model)
{
    if (model && !model->property("fvm_model_checked").toBool()) {
        model->setProperty("fvm_model_checked", true);
        new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest, model);
    }
    return model;
}

}  // namespace fvm::test
