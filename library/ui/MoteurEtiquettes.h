#pragma once

#include "library/EtiquettesLivres.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

class QPainter;

// The label engine of the workstation: a label description of our own (a
// JSON file: the label's size in millimetres, then named text and bar-code
// objects with their boxes) drawn with Qt on the chosen queue.
class TMoteurEtiquettes : public ILabelEngine
{
public:
    bool OpenLabel(const QString &fichier) override;
    bool FindObject(const QString &nom) override;
    void SetObjectText(const QString &nom, const QString &texte) override;
    // The port is the Windows spooler's; CUPS queues are found by name alone.
    bool Print(const QString &imprimante, const QString &port, int copies, int optionFinale) override;
    QString ErrorText() const override { return m_erreur; }

    QSizeF TailleMm() const { return m_tailleMm; }
    QString Texte(const QString &nom) const;
    // The label scaled into `cible` (device pixels).
    void Dessine(QPainter &painter, const QRectF &cible) const;

private:
    struct Objet
    {
        QString nom;
        bool codeBarre = false;
        QRectF boiteMm;
        double taille = 9;
        bool gras = false;
        QString symbologie;
        QString texte;
    };
    Objet *Trouve(const QString &nom);

    QSizeF m_tailleMm;
    std::vector<Objet> m_objets;
    QString m_erreur;
};
