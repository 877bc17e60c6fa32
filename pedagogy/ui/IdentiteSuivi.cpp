/*
 * Builds the fixed-width card that identifies one pupil, and refills it whenever another pupil is
 * shown. The constructor creates the widgets once; ShowPupilInfo then changes only their contents
 * and visibility, so it can be called again and again, with null to empty the card. The photo is
 * held twice, as the scaled image that Photo() returns and as the pixmap in its label, and the two
 * must change together. The age line comes from a free function, so a view can show the same
 * wording without owning a card.
 */
#include "pedagogy/ui/IdentiteSuivi.h"

#include "discipline/Class_InfosApprentissage.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// The photo's box in pixels, three wide for four high (114 / 152 = 0.75). The framed variant
// derives its own size from these two, so changing them here resizes both variants.
constexpr int kLargeurPhotoSuivi = 114;
constexpr int kHauteurPhotoSuivi = 152;

// Plain text format stops Qt from guessing at rich text: a name or label that contains "<" or "&"
// is shown as typed.
QLabel *LabelTexteSuivi(QWidget *parent, const QString &texte = QString())
{
    auto *l = new QLabel(texte, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    return l;
}

// The name band: filled, with its outline.
class TBandeauNomSuivi : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(106, 181, 255));
        p.setPen(QColor(216, 240, 223));
        // A one-pixel pen draws a rectangle one pixel wider and taller than the one it is given.
        // Without the -1 the right and bottom edges would fall outside the widget and be clipped.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

} // namespace

// Only the first letter of `sexeType` counts, in either case; anything else, an empty text
// included, takes the masculine form. Age 7 at level 2 with "F" gives "7 ans (née le 05/03/2015)",
// while level 3 gives just "7 ans". The date format is fixed and does not follow the system
// locale.
QString TexteAgeSuivi(int age, int niveau, const QString &sexeType, TDateTime naissance)
{
    QString texte = QString::number(age) + QStringLiteral(" ans");
    if (niveau <= 2)
        texte += (sexeType.startsWith(QLatin1Char('F'), Qt::CaseInsensitive) ? QStringLiteral(" (née le ")
                                                                             : QStringLiteral(" (né le ")) +
                 naissance.ToDate().toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(')');
    return texte;
}

TPanneauIdentiteSuivi::TPanneauIdentiteSuivi(QWidget *parent, bool cadrePhoto) : QFrame(parent)
{
    setObjectName(QStringLiteral("PanRight"));
    setFixedWidth(Largeur);
    // A child widget does not paint its palette's Window colour by itself, so the white set below
    // needs this flag to appear.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(8);
    auto *bandeau = new TBandeauNomSuivi(this);
    bandeau->setFixedHeight(48);
    auto *bandeauLayout = new QHBoxLayout(bandeau);
    bandeauLayout->setContentsMargins(10, 0, 10, 0);
    lblNom = LabelTexteSuivi(bandeau);
    lblNom->setObjectName(QStringLiteral("lblNom"));
    QFont gras = lblNom->font();
    gras.setBold(true);
    lblNom->setFont(gras);
    QPalette nom = lblNom->palette();
    nom.setColor(QPalette::WindowText, QColor(0, 0, 64));
    lblNom->setPalette(nom);
    bandeauLayout->addWidget(lblNom);
    colonne->addWidget(bandeau);

    // Created without a parent because the branch below decides which widget owns it, the frame or
    // the card itself.
    ImagePhoto = new QLabel;
    ImagePhoto->setObjectName(QStringLiteral("ImagePhoto"));
    ImagePhoto->setFixedSize(kLargeurPhotoSuivi, kHauteurPhotoSuivi);
    ImagePhoto->setScaledContents(true);
    if (cadrePhoto) {
        // A small white frame with a blue strip, its caption behind the photo.
        auto *cadre = new QWidget(this);
        // With the photo at (4, 8), this 122 by 164 frame leaves 4 white pixels at the left, at
        // the right, below the photo and between it and the strip. The 8 and the 12 must follow if
        // the strip or the margins change.
        cadre->setFixedSize(kLargeurPhotoSuivi + 8, kHauteurPhotoSuivi + 12);
        auto *bande = new QWidget(cadre);
        bande->setGeometry(0, 0, cadre->width(), 4);
        bande->setAutoFillBackground(true);
        QPalette b = bande->palette();
        b.setColor(QPalette::Window, QColor(75, 180, 232));
        bande->setPalette(b);
        // Siblings stack in the order they become children, so the caption, made before the photo
        // joins the frame, lies under it. A cleared photo label paints nothing and lets the
        // caption show; an opaque picture covers it.
        auto *legende = LabelTexteSuivi(cadre, QStringLiteral("Pas de photo"));
        legende->setAlignment(Qt::AlignCenter);
        legende->setGeometry(0, 4, cadre->width(), cadre->height() - 4);
        ImagePhoto->setParent(cadre);
        ImagePhoto->move(4, 8);
        colonne->addWidget(cadre, 0, Qt::AlignHCenter);
    } else {
        ImagePhoto->setParent(this);
        colonne->addWidget(ImagePhoto, 0, Qt::AlignHCenter);
    }

    auto *grille = new QGridLayout;
    grille->setContentsMargins(10, 0, 10, 0);
    // Adds one row and returns its value label for the caller to keep. The title is aligned to the
    // top so that it stays beside the first line when a long value wraps.
    const auto ligne = [&](int rang, const QString &titre, const QString &nomObjet) -> QLabel * {
        grille->addWidget(LabelTexteSuivi(this, titre), rang, 0, Qt::AlignTop);
        QLabel *valeur = LabelTexteSuivi(this);
        valeur->setObjectName(nomObjet);
        grille->addWidget(valeur, rang, 1);
        return valeur;
    };
    lblAge = ligne(0, QStringLiteral("Âge :"), QStringLiteral("lblAge"));
    lblClasse = ligne(1, QStringLiteral("Classe :"), QStringLiteral("lblClasse"));
    lblOption = ligne(2, QStringLiteral("Grille :"), QStringLiteral("lblOption"));
    grille->setColumnStretch(1, 1);
    colonne->addLayout(grille);
    lblBesoins = LabelTexteSuivi(this, QStringLiteral("Besoins spécifiques :"));
    lblBesoins->setObjectName(QStringLiteral("lblBesoins"));
    lblBesoins->setContentsMargins(10, 0, 10, 0);
    colonne->addWidget(lblBesoins);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    // The only stretch in the column: the memo takes the height that the other widgets leave.
    colonne->addWidget(Memo1, 1);
}

void TPanneauIdentiteSuivi::ShowPupilInfo(TEleve *eleve)
{
    // Cleared before the early returns, because the end of the method only appends; otherwise the
    // previous pupil's arrangements would remain.
    Memo1->clear();
    if (!eleve) {
        m_photo = QImage();
        ImagePhoto->clear();
        lblNom->clear();
        lblClasse->clear();
        lblOption->clear();
        lblAge->clear();
        lblBesoins->hide();
        return;
    }
    QImage photo;
    if (eleve->GetPhoto(photo) && !photo.isNull()) {
        // Stretched to exactly the label's size, so a picture of another shape is distorted, not
        // cropped. Photo() therefore gives this reduced copy, not the stored picture.
        m_photo = photo.scaled(ImagePhoto->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        ImagePhoto->setPixmap(QPixmap::fromImage(m_photo));
    } else {
        m_photo = QImage();
        ImagePhoto->clear();
    }
    lblNom->setText(eleve->GetNomMajuscule() + QLatin1Char(' ') + eleve->PRENOM);
    lblClasse->setText(eleve->Classe ? eleve->Classe->GetLibelle() : eleve->CLASSE_CODE);
    const tEtudeEleve etude = eleve->GetEtude();
    // A description made only of spaces counts as missing, and the grid's code is shown instead.
    lblOption->setText(etude.DESCRIPTIF.trimmed().isEmpty() ? eleve->GRILLE_CODE : etude.DESCRIPTIF);
    lblAge->setText(
        TexteAgeSuivi(eleve->GetAge(), etude.NIVEAU, eleve->GetInfo().SEXE_TYPE, eleve->NAISSANCE_DATE));
    // Only the first record is read. Without one, the heading is hidden and the memo stays empty.
    const TInfoApprentissage *info = eleve->GetInfosApprentissage()->Premier();
    lblBesoins->setVisible(info != nullptr);
    if (!info)
        return;
    // The order of this list is the order on screen. Blank columns are skipped so that they leave
    // no empty paragraph; if all three are blank, the heading still shows above an empty memo.
    for (const char *colonne : {"AMENAGEMENT_MATERIEL", "AMENAGEMENT_ORGANISAT", "AMENAGEMENT_PEDA"}) {
        const QString texte = info->Texte(QString::fromLatin1(colonne));
        if (!texte.trimmed().isEmpty())
            Memo1->appendPlainText(texte);
    }
}
