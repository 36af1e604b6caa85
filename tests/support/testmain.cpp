// Shared main of the test programs: a private HOME per process, then (for Qt tests) the
// application object, then GoogleTest.
#include "tempenv.h"

#include <cstdlib>
#include <gtest/gtest.h>

#if defined(LM_TEST_QT_GUI)
#include <QApplication>
#elif defined(LM_TEST_QT_CORE)
#include <QCoreApplication>
#endif

int main(int argc, char **argv)
{
    lmtest::setUpTestEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    lmtest::restoreEnvironmentAfterEachTest();
#if defined(LM_TEST_QT_GUI)
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The web engine needs shared OpenGL contexts, set before the application object.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
#elif defined(LM_TEST_QT_CORE)
    QCoreApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
