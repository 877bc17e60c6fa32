/*
 * Builds and shows a modal error table from a list of ";"-separated lines: titles first, then
 * widths, then rows. The constructor does all the filling, and ShowErrors wraps it for callers
 * that only need the window shown.
 */
#include "documents/ui/Frm_RecapitulatifErreur.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

TFrmRecapitulatifErreur::TFrmRecapitulatifErreur(const QString &titre, const QString &description,
                                                 const QStringList &lignes, QWidget *parent)
    : QDialog(parent), m_description(new QLabel(description, this)), m_liste(new QTreeWidget(this))
{
    setWindowTitle(titre);
    m_liste->setRootIsDecorated(false);
    m_liste->setAlternatingRowColors(true);
    const QStringList titres = lignes.value(0).split(QLatin1Char(';'));
    m_liste->setColumnCount(int(titres.size()));
    m_liste->setHeaderLabels(titres);
    const QStringList largeurs = lignes.value(1).split(QLatin1Char(';'));
    // Extra widths are ignored, and a missing, non-numeric or zero width leaves the column's
    // default: "120;x;0" sizes only the first column.
    for (int i = 0; i < largeurs.size() && i < titres.size(); ++i) {
        bool ok = false;
        const int w = largeurs[i].toInt(&ok);
        if (ok && w > 0)
            m_liste->setColumnWidth(i, w);
    }
    // Giving the tree as parent both appends the row and hands over its ownership.
    for (qsizetype i = 2; i < lignes.size(); ++i)
        new QTreeWidgetItem(m_liste, lignes[i].split(QLatin1Char(';')));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_description);
    layout->addWidget(m_liste);
    layout->addWidget(buttons);
    resize(720, 400);
}

void TFrmRecapitulatifErreur::ShowErrors(const QString &titre, const QString &description,
                                         const QStringList &lignes, QWidget *parent)
{
    // exec() blocks until the window closes, so the dialog can live on the stack.
    TFrmRecapitulatifErreur f(titre, description, lignes, parent);
    f.exec();
}
