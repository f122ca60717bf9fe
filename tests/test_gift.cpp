#include <QTest>

class Stub : public QObject {
    Q_OBJECT
private slots:
    void nothingYet() {}
};

QTEST_GUILESS_MAIN(Stub)
#include "test_gift.moc"
