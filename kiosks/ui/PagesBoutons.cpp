/*
 * Fills a panel with touch buttons or photo frames, working row and column out from the position
 * in the given list. Each call hides the previous children, leaves their deletion to the event
 * loop and builds a new set. Every new child reports its list index through Clique, so the caller
 * must keep the same order as the list it passed.
 */
#include "kiosks/ui/PagesBoutons.h"

#include "shell/ButtonEx.h"
#include "shell/CadrePhoto.h"
#include "shell/Frm_PreviewImage.h"

#include <QFont>

#include <algorithm>

// At least one per row, since SetBoutons divides and takes a remainder by this number.
TGrilleBoutons::TGrilleBoutons(int parRangee, QWidget *parent)
    : QWidget(parent), m_parRangee(std::max(1, parRangee))
{
}

void TGrilleBoutons::SetBoutons(const QList<TBoutonGrille> &boutons, bool toggle)
{
    // Freed later: the touch that asked for the new buttons may come from one of them.
    for (TButtonEx *b : m_boutons) {
        b->hide();
        b->deleteLater();
    }
    m_boutons.clear();
    for (int i = 0; i < boutons.size(); ++i) {
        const TBoutonGrille &b = boutons.at(i);
        auto *bouton = new TButtonEx(b.Caption, this);
        bouton->setObjectName(QStringLiteral("btnGrille%1").arg(i));
        bouton->Tag = b.Tag;
        bouton->setProperty("Hint", b.Hint);
        bouton->resize(kCote, kCote);
        QFont f = bouton->font();
        f.setBold(true);
        bouton->setFont(f);
        bouton->SetCouleurDown(TButtonEx::kCouleur);
        bouton->SetAllowUp(toggle);
        if (toggle)
            bouton->SetDown(b.Down);
        // With 4 to a row, index 5 is column 1 of row 1, placed at (170, 220).
        bouton->move(kGauche + (i % m_parRangee) * kPas, kHaut + (i / m_parRangee) * kPas);
        connect(bouton, &TButtonEx::clicked, this, [this, i] { Q_EMIT Clique(i); });
        bouton->show();
        m_boutons << bouton;
    }
}

TPagePhotos::TPagePhotos(QWidget *parent) : QWidget(parent) {}

void TPagePhotos::SetPhotos(const QList<TPhotoGrille> &photos)
{
    for (TCadrePhoto *c : m_cadres) {
        c->hide();
        c->deleteLater();
    }
    m_cadres.clear();
    for (int i = 0; i < photos.size(); ++i) {
        const TPhotoGrille &p = photos.at(i);
        auto *cadre = new TCadrePhoto(this);
        cadre->setObjectName(QStringLiteral("cadrePhoto%1").arg(i));
        cadre->SetCaption(p.Nom);
        cadre->SetCaption2(p.Prenom);
        // Without a photo no bitmap is assigned, so the frame stays as its constructor left it.
        if (!p.Photo.isNull()) {
            QImage cible(TCadrePhoto::kLargeurImage, TCadrePhoto::kHauteurImage, QImage::Format_RGB32);
            StretchBitmap(p.Photo, cible, true);
            cadre->AssignBitmap(cible);
        }
        cadre->SetStatus(p.Selectionne ? QStringLiteral("Sélectionné") : QString());
        cadre->SetStatusVisible(p.Selectionne);
        // Index 8 is column 1 of row 1: x = 50 + 120 = 170, y = 100 + 170 = 270.
        cadre->move(TGrilleBoutons::kGauche + (i % kParRangee) * TGrilleBoutons::kPas,
                    TGrilleBoutons::kHaut + (i / kParRangee) * kPasVertical);
        connect(cadre, &TCadrePhoto::MouseDown, this,
                [this, i](TCadrePhoto *, Qt::MouseButton) { Q_EMIT Clique(i); });
        cadre->show();
        m_cadres << cadre;
    }
}
