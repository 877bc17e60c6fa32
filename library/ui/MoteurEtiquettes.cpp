/*
 * Turns a JSON label description into a printed label. OpenLabel must come first: it checks the
 * whole description and fills the size and object list that the other methods read. SetObjectText
 * then gives the named objects their text, and Print opens the queue with a page of the label's
 * own size and hands the painter to Dessine. Positions stay in millimetres until Dessine scales
 * them, so the description does not depend on the device's resolution. OpenLabel and Print report
 * a failure by returning false with a sentence in m_erreur.
 */
#include "library/ui/MoteurEtiquettes.h"

#include "platform/barcode/TBarcode2.h"

#include <QFile>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

namespace {

// The returned type alone cannot show a failed search, since an unknown name also gives
// bcCodeCodabar: `connue` tells the two apart. Case is ignored.
TBarcodeType MoteurSymbologie(const QString &nom, bool &connue)
{
    for (int t = 0; t < kBarcodeTypeCount; ++t)
        if (TBarcode::TypText(TBarcodeType(t)).compare(nom, Qt::CaseInsensitive) == 0) {
            connue = true;
            return TBarcodeType(t);
        }
    connue = false;
    return bcCodeCodabar;
}

// A missing or non-numeric field reads as 0: a box without x or y sits against the label's edge,
// while one without width or height is invalid and makes OpenLabel refuse the file.
QRectF MoteurBoite(const QJsonObject &o)
{
    return QRectF(o.value(QStringLiteral("x")).toDouble(), o.value(QStringLiteral("y")).toDouble(),
                  o.value(QStringLiteral("largeur")).toDouble(),
                  o.value(QStringLiteral("hauteur")).toDouble());
}

} // namespace

bool TMoteurEtiquettes::OpenLabel(const QString &fichier)
{
    // The old label is dropped before anything is read, so a failed opening leaves no label at all
    // and Print refuses instead of printing the previous one.
    m_erreur.clear();
    m_objets.clear();
    m_tailleMm = QSizeF();
    QFile f(fichier);
    if (!f.open(QIODevice::ReadOnly)) {
        m_erreur = QStringLiteral("Le fichier « %1 » ne peut pas être lu : %2").arg(fichier, f.errorString());
        return false;
    }
    QJsonParseError erreur;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &erreur);
    const QJsonObject racine = doc.object();
    const double largeur = racine.value(QStringLiteral("largeurMm")).toDouble();
    const double hauteur = racine.value(QStringLiteral("hauteurMm")).toDouble();
    // A metre bounds any label roll; past it the numbers are a damaged file.
    constexpr double kMoteurMaxMm = 1000;
    if (erreur.error != QJsonParseError::NoError || !doc.isObject() ||
        !(largeur > 0 && largeur <= kMoteurMaxMm) || !(hauteur > 0 && hauteur <= kMoteurMaxMm)) {
        m_erreur = QStringLiteral("Le fichier « %1 » n'est pas un modèle d'étiquette (taille en millimètres "
                                  "attendue).")
                       .arg(fichier);
        return false;
    }
    // Built aside and moved into m_objets once every object has passed, so a half-read label is
    // never drawn. No text is read from the file: it stays empty until SetObjectText.
    std::vector<Objet> objets;
    for (const QJsonValue &v : racine.value(QStringLiteral("objets")).toArray()) {
        const QJsonObject o = v.toObject();
        Objet objet;
        objet.nom = o.value(QStringLiteral("nom")).toString();
        objet.codeBarre = o.value(QStringLiteral("type")).toString() == QStringLiteral("codeBarre");
        objet.boiteMm = MoteurBoite(o);
        objet.taille = o.value(QStringLiteral("taille")).toDouble(9);
        objet.gras = o.value(QStringLiteral("gras")).toBool();
        objet.symbologie = o.value(QStringLiteral("symbologie")).toString(QStringLiteral("Codebar"));
        bool connue = true;
        if (objet.codeBarre)
            MoteurSymbologie(objet.symbologie, connue);
        if (objet.nom.isEmpty() || !objet.boiteMm.isValid() || !connue) {
            m_erreur =
                QStringLiteral("Le fichier « %1 » décrit un objet incomplet (nom, boîte ou code-barres).")
                    .arg(fichier);
            return false;
        }
        // Boxes and font sizes are scaled to device pixels and made integers
        // when drawn: they must stay within the label.
        const QRectF etiquette(0, 0, largeur, hauteur);
        // A box may touch the label's edges. The font is compared in millimetres: 9 points make 9
        // * 25.4 / 72 = 3.175 mm, accepted on a label 30 mm high and refused on one of 3 mm.
        if (!etiquette.contains(objet.boiteMm) ||
            !(objet.taille > 0 && objet.taille * 25.4 / 72.0 <= hauteur)) {
            m_erreur = QStringLiteral("Le fichier « %1 » décrit un objet « %2 » qui sort de l'étiquette.")
                           .arg(fichier, objet.nom);
            return false;
        }
        objets.push_back(objet);
    }
    m_tailleMm = QSizeF(largeur, hauteur);
    m_objets = std::move(objets);
    return true;
}

// Gives the first object of that name, so a later duplicate keeps its empty text. The pointer is
// into m_objets and dies with the next OpenLabel.
TMoteurEtiquettes::Objet *TMoteurEtiquettes::Trouve(const QString &nom)
{
    const auto it =
        std::find_if(m_objets.begin(), m_objets.end(), [&](const Objet &o) { return o.nom == nom; });
    return it == m_objets.end() ? nullptr : &*it;
}

bool TMoteurEtiquettes::FindObject(const QString &nom)
{
    return Trouve(nom) != nullptr;
}

void TMoteurEtiquettes::SetObjectText(const QString &nom, const QString &texte)
{
    if (Objet *objet = Trouve(nom))
        objet->texte = texte;
}

// An unknown name and an object without text both give an empty string; FindObject tells them
// apart.
QString TMoteurEtiquettes::Texte(const QString &nom) const
{
    for (const Objet &o : m_objets)
        if (o.nom == nom)
            return o.texte;
    return QString();
}

void TMoteurEtiquettes::Dessine(QPainter &painter, const QRectF &cible) const
{
    if (m_tailleMm.isEmpty())
        return;
    // The smaller ratio keeps the proportions and fits both directions. A 50 x 30 mm label in 400
    // x 300 pixels gives min(8, 10) = 8 pixels per millimetre; the 60 pixels left over stay blank
    // at the bottom, as the label is anchored top left.
    const double echelle = std::min(cible.width() / m_tailleMm.width(), cible.height() / m_tailleMm.height());
    const auto versCible = [&](const QRectF &mm) {
        return QRectF(cible.left() + mm.left() * echelle, cible.top() + mm.top() * echelle,
                      mm.width() * echelle, mm.height() * echelle);
    };
    // Point sizes in millimetres, then in the device's pixels.
    const auto police = [&](double points, bool gras) {
        QFont font(QStringLiteral("DejaVu Sans"));
        // At 8 pixels per millimetre, 9 points give 25.4, cut to 25. The floor of 1 is there
        // because Qt refuses a pixel size of zero.
        font.setPixelSize(std::max(1, int(points * 25.4 / 72.0 * echelle)));
        font.setBold(gras);
        return font;
    };
    painter.save();
    painter.setPen(Qt::black);
    for (const Objet &objet : m_objets) {
        const QRectF boite = versCible(objet.boiteMm);
        if (!objet.codeBarre) {
            painter.setFont(police(objet.taille, objet.gras));
            painter.drawText(boite, Qt::AlignCenter | Qt::TextWordWrap, objet.texte);
            continue;
        }
        if (objet.texte.isEmpty())
            continue;
        bool connue = true;
        TBarcode code;
        code.SetTyp(MoteurSymbologie(objet.symbologie, connue));
        code.SetText(objet.texte);
        code.SetShowText(bcoNone);
        // The number under the bars takes the box's last quarter.
        const double hauteurBarres = boite.height() * 0.75;
        try {
            // Measured at module 1 first, then enlarged by a whole factor: a code 95 pixels wide
            // in a box of 400 gets module 4. If that makes it 380 wide, it starts 10 pixels in,
            // centred.
            code.SetModul(1);
            const int largeurUnite = std::max(1, code.GetWidth());
            code.SetModul(std::clamp(int(boite.width() / largeurUnite), 1, 49));
            const int largeur = code.GetWidth();
            code.SetLeft(int(boite.left() + (boite.width() - largeur) / 2));
            code.SetTop(int(boite.top()));
            code.SetHeight(int(hauteurBarres));
            code.DrawBarcode(painter);
        } catch (const EBarcodeError &) {
            // A number the symbology refuses prints as text alone.
        }
        // The caption has its own fixed size: `taille` and `gras` serve text objects only.
        painter.setFont(police(7, false));
        painter.drawText(
            QRectF(boite.left(), boite.top() + hauteurBarres, boite.width(), boite.height() - hauteurBarres),
            Qt::AlignCenter, objet.texte);
    }
    painter.restore();
}

bool TMoteurEtiquettes::Print(const QString &imprimante, const QString &port, int copies, int optionFinale)
{
    Q_UNUSED(port);
    Q_UNUSED(optionFinale);
    m_erreur.clear();
    if (m_tailleMm.isEmpty()) {
        m_erreur = QStringLiteral("Aucun modèle d'étiquette n'est ouvert.");
        return false;
    }
    const QPrinterInfo info = QPrinterInfo::printerInfo(imprimante);
    if (info.isNull()) {
        m_erreur = QStringLiteral("L'imprimante « %1 » est introuvable sur ce poste.").arg(imprimante);
        return false;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(kDocumentEtiquettes);
    printer.setFullPage(true);
    // ExactMatch keeps Qt from swapping the label for a standard paper of nearly the same size.
    // With full page and zero margins, the rectangle given to Dessine is the whole label.
    printer.setPageSize(
        QPageSize(m_tailleMm, QPageSize::Millimeter, QStringLiteral("Etiquette"), QPageSize::ExactMatch));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer.setCopyCount(std::max(1, copies));
    QPainter painter;
    if (!painter.begin(&printer)) {
        m_erreur = QStringLiteral("L'imprimante « %1 » n'a pas accepté l'étiquette.").arg(imprimante);
        return false;
    }
    Dessine(painter, printer.pageLayout().fullRectPixels(printer.resolution()));
    // Closing the job can still fail after the drawing, so success is reported only once end() has
    // returned true.
    if (!painter.end()) {
        m_erreur = QStringLiteral("L'imprimante « %1 » n'a pas accepté l'étiquette.").arg(imprimante);
        return false;
    }
    return true;
}
