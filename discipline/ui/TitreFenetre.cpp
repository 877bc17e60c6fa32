/*
 * Adds a title label at the end of a window's layout; the window owns it, and a 9-point font
 * becomes 13.
 */
#include "discipline/ui/TitreFenetre.h"

#include <QBoxLayout>
#include <QLabel>

QLabel *AjouteTitreFenetre(QWidget *fenetre, QBoxLayout *racine, const QString &texte)
{
    auto *titre = new QLabel(texte, fenetre);
    titre->setObjectName(QStringLiteral("lblTitre"));
    QFont ft = titre->font();
    ft.setBold(true);
    ft.setPointSize(ft.pointSize() + 4);
    titre->setFont(ft);
    racine->addWidget(titre);
    return titre;
}
