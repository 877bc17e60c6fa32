#pragma once

#include <QString>
#include <QStringList>

// Where a report's named values go. The report engine keeps its own list;
// a report tree node keeps its values as "name=value" lines.
class TReportVariables
{
public:
    virtual ~TReportVariables() = default;
    // Replaces the value of that name; an empty value removes the name.
    virtual void SetVariable(const QString &name, const QString &value) = 0;
};

// The "name=value" lines of a report tree node, written in place.
class TLignesVariables : public TReportVariables
{
public:
    explicit TLignesVariables(QStringList &lignes) : m_lignes(lignes) {}
    void SetVariable(const QString &name, const QString &value) override;
    // The value of that name; empty when the list has none.
    static QString Value(const QStringList &lignes, const QString &name);

private:
    QStringList &m_lignes;
};
