/*
 * Checks which IOyGenelServices object OyGenelServices() returns. Each Fake built here is expected
 * to become reachable through it, but only when no earlier one is still alive. So the first of two
 * stays the answer while the second goes. Once the first is destroyed the call yields null until
 * another Fake is constructed.
 */
#include "OyGenelServices.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class Fake : public IOyGenelServices
{
public:
    explicit Fake(QString name) : m_name(std::move(name)) {}
    // Translation prefixes the fake's name, so the first fake ("1:") turns "Tamam" into "1:Tamam".
    // The check on that lets the test tell which instance answered, not just that one did.
    QString _(const QString &Value) const override { return m_name + Value; }
    void ControlDilYukle(QWidget *) const override {}
    QObject *Translator() const override { return nullptr; }
    QString ProgramDizini() const override { return m_name; }
    QString IniDizini() const override { return m_name; }
    QString FormAyarDizini() const override { return m_name; }
    QString TempDizini() const override { return m_name; }

private:
    QString m_name;
};

TEST(OyGenelServices, TheFirstIsTheProcessWideOneUntilItGoes)
{
    EXPECT_EQ(OyGenelServices(), nullptr);
    auto first = std::make_unique<Fake>(QStringLiteral("1:"));
    auto second = std::make_unique<Fake>(QStringLiteral("2:"));
    ASSERT_EQ(OyGenelServices(), first.get());
    EXPECT_EQ(OyGenelServices()->_(QStringLiteral("Tamam")), QStringLiteral("1:Tamam"));
    second.reset();
    EXPECT_EQ(OyGenelServices(), first.get()) << "a later one going changes nothing";
    first.reset();
    EXPECT_EQ(OyGenelServices(), nullptr);
    Fake third(QStringLiteral("3:"));
    EXPECT_EQ(OyGenelServices(), &third) << "after the first went, the next one created takes over";
}

} // namespace
