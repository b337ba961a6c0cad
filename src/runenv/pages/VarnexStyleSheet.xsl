<?xml version="1.0" encoding="ISO-8859-1"?>
<!--
  Shows an XML result document as a page: the text of every data element and
  of every section element as it was written (columns and line ends kept),
  the header block in bold, and every <A NAME="..."> anchor as an anchor of
  the page, so that the tree menu's links lead to their sections.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" indent="no"/>

  <xsl:template match="/">
    <html>
      <head>
        <title>Varnex results</title>
        <style type="text/css">
          body { background-color: white; }
          pre { font-family: "Courier New", Courier, monospace; font-size: 9pt; }
          .header { font-weight: bold; font-size: 11pt; }
        </style>
      </head>
      <body>
        <pre><xsl:apply-templates select="*/node()"/></pre>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="data">
    <xsl:apply-templates/>
  </xsl:template>

  <xsl:template match="A|a">
    <a name="{@NAME|@name}" id="{@NAME|@name}"></a>
  </xsl:template>

  <xsl:template match="header">
    <span class="header"><xsl:apply-templates/></span>
  </xsl:template>

  <!-- A section element: its text in place, its name as the class. -->
  <xsl:template match="*">
    <span class="{local-name()}"><xsl:apply-templates/></span>
  </xsl:template>

  <xsl:template match="comment()|processing-instruction()"/>
</xsl:stylesheet>
