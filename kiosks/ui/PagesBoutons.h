#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

class TButtonEx;
class TCadrePhoto;

// The kiosks' touch grids: run-time buttons (years, classes, staff types)
// and a page of photo frames, each placed from (50, 100) of its panel. The
// meal kiosk and the card-scan kiosk share them.

struct TBoutonGrille
{
    QString Caption;
    int Tag = 0;
    QString Hint; // kept on the button, not shown
    bool Down = false;
};

// Buttons of 100 by 100 pixels, 120 apart, `parRangee` to a row, one colour
// whether pressed or not; a touch says which one through Clique.
class TGrilleBoutons : public QWidget
{
    Q_OBJECT

public:
    explicit TGrilleBoutons(int parRangee, QWidget *parent = nullptr);

    static constexpr int kGauche = 50;
    static constexpr int kHaut = 100;
    static constexpr int kPas = 120;
    static constexpr int kCote = 100;

    // The previous buttons are freed; `toggle`: the buttons keep Down.
    void SetBoutons(const QList<TBoutonGrille> &boutons, bool toggle = false);
    const QList<TButtonEx *> &Boutons() const { return m_boutons; }
    int ParRangee() const { return m_parRangee; }

Q_SIGNALS:
    void Clique(int index);

private:
    int m_parRangee;
    QList<TButtonEx *> m_boutons;
};

struct TPhotoGrille
{
    QString Nom;
    QString Prenom;
    QImage Photo;
    bool Selectionne = false;
};

// Photo frames, seven to a row and 170 pixels between rows: three rows fill
// the page of 21. The selected frame shows the status "Sélectionné".
class TPagePhotos : public QWidget
{
    Q_OBJECT

public:
    explicit TPagePhotos(QWidget *parent = nullptr);

    static constexpr int kParRangee = 7;
    static constexpr int kPasVertical = 170;

    void SetPhotos(const QList<TPhotoGrille> &photos);
    const QList<TCadrePhoto *> &Cadres() const { return m_cadres; }

Q_SIGNALS:
    void Clique(int index);

private:
    QList<TCadrePhoto *> m_cadres;
};
