#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QTreeWidget;

// The list of what failed at the end of a run: a description above a table
// whose first line gives the ";"-separated column titles, the second their
// widths, and each further line one row.
class TFrmRecapitulatifErreur : public QDialog
{
public:
    TFrmRecapitulatifErreur(const QString &titre, const QString &description, const QStringList &lignes,
                            QWidget *parent = nullptr);

    // Shows the window modally.
    static void ShowErrors(const QString &titre, const QString &description, const QStringList &lignes,
                           QWidget *parent = nullptr);

    QTreeWidget *Liste() const { return m_liste; }
    QLabel *Description() const { return m_description; }

private:
    QLabel *m_description;
    QTreeWidget *m_liste;
};
